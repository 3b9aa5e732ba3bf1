// The CRC-16 of a CHD's hunks and map: CCITT's polynomial 0x1021, most
// significant bit first, from all ones. Eight bytes a step, through a table
// for each byte's place: a hunk's CRC is taken every time it is decoded.
#include "platform/posix/image/chd/chd_file.h"

#include <array>

namespace {

using CrcTables = std::array<std::array<std::uint16_t, 256>, 8>;

// Table k: the CRC of a byte value followed by k zero bytes.
constexpr CrcTables kTables = [] {
    CrcTables tables{};
    for (std::uint32_t value = 0; value < 256; ++value) {
        std::uint32_t crc = value << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? crc << 1 ^ 0x1021 : crc << 1;
        }
        tables[0][value] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::uint32_t value = 0; value < 256; ++value) {
            const std::uint16_t before = tables[k - 1][value];
            tables[k][value] = static_cast<std::uint16_t>(before << 8 ^ tables[0][before >> 8]);
        }
    }
    return tables;
}();

} // namespace

std::uint16_t chd_crc16(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t crc = 0xffff;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint8_t* b = bytes + i;
        crc = kTables[7][b[0] ^ crc >> 8] ^ kTables[6][b[1] ^ (crc & 0xff)] ^ kTables[5][b[2]] ^ kTables[4][b[3]] ^
              kTables[3][b[4]] ^ kTables[2][b[5]] ^ kTables[1][b[6]] ^ kTables[0][b[7]];
    }
    for (; i < count; ++i) {
        crc = (crc << 8 ^ kTables[0][(crc >> 8 ^ bytes[i]) & 0xff]) & 0xffff;
    }
    return static_cast<std::uint16_t>(crc);
}
