// The 14 bytes of a read request's parameter packet as the driver gets them,
// spelt out byte by byte for the tests of both sides of the drive layer.
#pragma once

#include <cstdint>
#include <vector>

// Signature "CD01", the addressing mode, the sector count (2 bytes) and the
// start sector (4 bytes, signed), both little-endian, then three zero bytes.
inline std::vector<std::uint8_t> read_packet(std::uint16_t count, std::int32_t start, std::uint8_t mode = 0) {
    const auto s = static_cast<std::uint32_t>(start);
    return {'C',
            'D',
            '0',
            '1',
            mode,
            static_cast<std::uint8_t>(count),
            static_cast<std::uint8_t>(count >> 8),
            static_cast<std::uint8_t>(s),
            static_cast<std::uint8_t>(s >> 8),
            static_cast<std::uint8_t>(s >> 16),
            static_cast<std::uint8_t>(s >> 24),
            0,
            0,
            0};
}
