#include "tests/flac_by_hand.h"

#include "platform/big_endian.h"
#include "platform/little_endian.h"

namespace {

void put_be16(std::string& out, std::uint16_t value) {
    std::uint8_t bytes[2];
    store_be16(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The header's CRC-8: polynomial x^8 + x^2 + x + 1, from 0.
std::uint8_t crc8(const std::string& bytes) {
    std::uint8_t crc = 0;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint8_t>((crc & 0x80) != 0 ? crc << 1 ^ 0x07 : crc << 1);
        }
    }
    return crc;
}

// The frame's CRC-16: polynomial x^16 + x^15 + x^2 + 1, from 0.
std::uint16_t crc16(const std::string& bytes) {
    std::uint16_t crc = 0;
    for (const char c : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ static_cast<std::uint8_t>(c) << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? crc << 1 ^ 0x8005 : crc << 1);
        }
    }
    return crc;
}

// A number coded as UTF-8 codes a character: 7 bits in one byte, else a
// lead byte of as many ones as there are bytes, then 6 bits a byte.
std::string utf8_number(std::uint64_t value) {
    if (value < 0x80) {
        return std::string(1, static_cast<char>(value));
    }
    std::string tail;
    unsigned lead_bits = 6; // the bits the lead byte has room for, with one more byte after it
    while (value >= (std::uint64_t{1} << lead_bits)) {
        tail.insert(tail.begin(), static_cast<char>(0x80 | (value & 0x3F)));
        value >>= 6;
        --lead_bits;
    }
    const auto ones = static_cast<std::uint8_t>(0xFF << (8 - (tail.size() + 1)));
    return static_cast<char>(ones | value) + tail;
}

std::string streaminfo(const FlacByHand& stream) {
    std::string out("\x80\x00\x00\x22", 4); // the last metadata block, STREAMINFO, 34 bytes
    put_be16(out, stream.min_block);
    put_be16(out, stream.max_block);
    out.append(6, '\0'); // the smallest and largest frame: unknown
    // 20 bits of sample rate, 3 of channels - 1, 5 of bits - 1, 36 of samples.
    const std::uint64_t shape = std::uint64_t{44100} << 44 | std::uint64_t{1} << 41 | std::uint64_t{15} << 36 |
                                (stream.total_samples & 0xFFFFFFFFF);
    put_be16(out, static_cast<std::uint16_t>(shape >> 48));
    put_be16(out, static_cast<std::uint16_t>(shape >> 32));
    put_be16(out, static_cast<std::uint16_t>(shape >> 16));
    put_be16(out, static_cast<std::uint16_t>(shape));
    out.append(16, '\0'); // no MD5 signature
    return out;
}

// One frame of `block` samples from `first`, both channels verbatim.
std::string frame(std::uint64_t first, std::uint32_t block, const std::uint8_t* samples) {
    std::string out("\xFF\xF9", 2); // sync, numbered by samples (a variable block size)
    out += '\x79';                  // the block size - 1 in 16 bits after the number; 44100 Hz
    out += '\x18';                  // left and right independent; 16 bits
    out += utf8_number(first);
    put_be16(out, static_cast<std::uint16_t>(block - 1));
    out += static_cast<char>(crc8(out));
    for (std::size_t channel = 0; channel < 2; ++channel) {
        out += '\x02'; // a verbatim subframe, no wasted bits
        for (std::uint32_t i = 0; i < block; ++i) {
            put_be16(out, load_le16(samples + std::size_t{i} * 4 + channel * 2));
        }
    }
    put_be16(out, crc16(out));
    return out;
}

} // namespace

std::string flac_by_hand(const FlacByHand& stream, const std::string& samples) {
    std::string out = "fLaC" + streaminfo(stream);
    std::uint64_t first = 0;
    for (const std::uint32_t block : stream.blocks) {
        out += frame(first, block, reinterpret_cast<const std::uint8_t*>(samples.data()) + first * 4);
        first += block;
    }
    return out;
}
