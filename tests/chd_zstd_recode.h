// A cdzs CHD made from a cdzl one, since chdman here cannot write cdzs:
// each cdzl hunk's sectors' part inflated and compressed again with zstd,
// the map's lengths, offsets and CRC written anew.
#pragma once

#include <cstddef>
#include <string>

struct ZstdChd {
    std::string bytes;       // the whole file; "" when the cdzl file could not be read
    std::size_t first_frame; // where the first cdzs hunk's zstd frame starts
    std::size_t first_hunk;  // that hunk's number
};

// `short_hunk` (when a hunk's number) gets a zstd frame of its sectors' part
// without the last byte, a frame that decodes whole but too short.
ZstdChd recode_cdzl_as_cdzs(const std::string& chd, std::size_t short_hunk = static_cast<std::size_t>(-1));
