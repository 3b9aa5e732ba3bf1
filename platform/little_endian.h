// Little-endian fields of the records exchanged with the drive and written to
// WAV files. A field is a plain byte array, so a record made of them has no
// padding and the same bytes on every host; these functions are the one place
// that turns host values into those bytes and back.
#pragma once

#include <cstdint>

struct Le16 {
    std::uint8_t bytes[2];
};

struct Le32 {
    std::uint8_t bytes[4];
};

static_assert(sizeof(Le16) == 2 && alignof(Le16) == 1);
static_assert(sizeof(Le32) == 4 && alignof(Le32) == 1);

// The bytes at `bytes`, wherever they lie: a packet, a file's header.
constexpr std::uint16_t load_le16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

constexpr std::uint32_t load_le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

constexpr void store_le16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void store_le32(std::uint8_t* bytes, std::uint32_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

constexpr std::uint16_t load_le16(const Le16& field) {
    return load_le16(field.bytes);
}

constexpr std::uint32_t load_le32(const Le32& field) {
    return load_le32(field.bytes);
}

constexpr void store_le16(Le16& field, std::uint16_t value) {
    store_le16(field.bytes, value);
}

constexpr void store_le32(Le32& field, std::uint32_t value) {
    store_le32(field.bytes, value);
}
