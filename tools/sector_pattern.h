// The test pattern of generated disc images: every 32-bit little-endian word
// of a sector holds the sector's address times 1024 plus the word's index, so
// each sector, and each place within it, can be told from every other.
#pragma once

#include <cstdint>

constexpr std::uint32_t kPatternSectorBytes = 2352;

inline void fill_pattern_sector(std::uint8_t* sector, std::int32_t address) {
    for (std::uint32_t word = 0; word < kPatternSectorBytes / 4; ++word) {
        const std::uint32_t value = static_cast<std::uint32_t>(address) * 1024u + word;
        for (std::uint32_t b = 0; b < 4; ++b) {
            sector[word * 4 + b] = static_cast<std::uint8_t>(value >> (8 * b));
        }
    }
}

// The address of a pattern sector, read back from its first word.
inline std::int32_t pattern_sector_address(const std::uint8_t* sector) {
    const std::uint32_t word = static_cast<std::uint32_t>(sector[0]) | static_cast<std::uint32_t>(sector[1]) << 8 |
                               static_cast<std::uint32_t>(sector[2]) << 16 |
                               static_cast<std::uint32_t>(sector[3]) << 24;
    return static_cast<std::int32_t>(word) / 1024;
}
