// The bytes that generated images hold: sectors of the address pattern of
// tools/sectors/sector_pattern.h, which the fake drive delivers too.
#pragma once

#include "tools/sectors/sector_pattern.h"

#include <cstdint>
#include <string>

// The pattern sectors of addresses [first, first + count), end to end.
inline std::string pattern_bytes(std::int32_t first, std::int32_t count) {
    std::string bytes(static_cast<std::size_t>(count) * CDROM_RAW_SECTOR_BYTES, '\0');
    for (std::int32_t i = 0; i < count; ++i) {
        fill_pattern_sector(reinterpret_cast<std::uint8_t*>(bytes.data()) +
                                static_cast<std::size_t>(i) * CDROM_RAW_SECTOR_BYTES,
                            first + i);
    }
    return bytes;
}
