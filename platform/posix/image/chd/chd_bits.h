// The bit reader and the canonical Huffman decoder of a CHD's compressed
// hunk map and of its huff hunks. Internal to the image room.
#pragma once

#include <cstdint>
#include <vector>

// Bits read from the most significant one of each byte on; past the end
// they read as zeros, and `overrun` tells that it happened.
struct ChdBits {
    const std::uint8_t* bytes;
    std::uint32_t count;
    std::uint64_t bit; // the next bit to read
};

// Up to 32 bits.
std::uint32_t read_chd_bits(ChdBits& bits, int how_many);
bool chd_bits_overrun(const ChdBits& bits);

// Codes of up to `max_bits` bits for `codes` symbols, looked up by the next
// max_bits bits of the stream.
struct ChdHuffman {
    int codes;
    int max_bits;
    std::vector<std::uint8_t> lengths; // a code's bits, by symbol
    std::vector<std::uint16_t> lookup; // symbol << 5 | bits, by the next max_bits bits
};

// Reads the code lengths as the map stores them (run-length coded) and
// builds the lookup; false for lengths that make no code.
bool import_chd_huffman(ChdHuffman& huffman, ChdBits& bits);

// The same for lengths as a huff hunk stores them: coded with a small
// Huffman code whose own lengths come first.
bool import_chd_huffman_coded(ChdHuffman& huffman, ChdBits& bits);

// The next symbol.
std::uint32_t decode_chd_symbol(const ChdHuffman& huffman, ChdBits& bits);

// A huff hunk: its code, then `out_bytes` bytes in it, every bit inside
// the stored bytes.
bool decode_chd_huffman_bytes(const std::uint8_t* in, std::uint32_t in_bytes, std::uint8_t* out,
                              std::uint32_t out_bytes);
