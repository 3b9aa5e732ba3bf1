// The one way a file of the image or its sheet is read: all the bytes asked
// for, or failure. Internal to platform/posix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// `bytes` bytes at `offset` of `fd` into `into`; false on an error or when the
// file ends first.
bool read_whole(int fd, void* into, std::size_t bytes, std::int64_t offset);

// Up to `bytes` bytes at `offset`, fewer where the file ends; -1 on an error.
std::int64_t read_upto(int fd, void* into, std::size_t bytes, std::int64_t offset);
