// Disc images described by a CUE sheet, with their sectors read by our own
// code straight from the files the sheet names. Internal to platform/posix.
#pragma once

#include "platform/posix/drive.h"

#include <string>

// Lays out the disc of the sheet read from `sheet_fd` (its path is
// `sheet_path`, whose folder the FILE names are taken relative to).
APIRET open_cue_image(const std::string& sheet_path, int sheet_fd, OpenDrive& drive);

// A BIN with no sheet: one audio track of all its sectors.
APIRET open_lone_bin(const std::string& bin_path, OpenDrive& drive);

// The sheet of the same name beside a BIN, or "" when there is none.
std::string sheet_beside(const std::string& bin_path);

APIRET read_cue_sectors(const OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                        std::uint32_t& delivered);

void close_cue_files(OpenDrive& drive);
