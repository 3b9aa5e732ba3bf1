// The CRC-16 that guards each sub-channel Q frame and each CD-TEXT pack:
// x^16 + x^12 + x^5 + 1 from zero over the frame's bytes, stored inverted,
// high byte first. Internal to platform/posix.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC as the frame stores it (already inverted) over `length` bytes.
constexpr std::uint16_t sub_channel_crc(const std::uint8_t* bytes, std::size_t length) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? crc << 1 ^ 0x1021 : crc << 1);
        }
    }
    return static_cast<std::uint16_t>(~crc);
}
