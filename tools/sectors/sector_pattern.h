// The test pattern of generated disc images: every 32-bit little-endian word
// of a sector holds the sector's address times 1024 plus the word's index, so
// each sector, and each place within it, can be told from every other.
#pragma once

#include "platform/platform.h"

#include <cstdint>

inline void fill_pattern_sector(std::uint8_t* sector, std::int32_t address) {
    for (std::uint32_t word = 0; word < CDROM_RAW_SECTOR_BYTES / 4; ++word) {
        store_le32(sector + word * 4, static_cast<std::uint32_t>(address) * 1024u + word);
    }
}
