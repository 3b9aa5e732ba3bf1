// The bit reader and Huffman decoder of a CHD's compressed hunk map.
#include "platform/posix/image/chd_bits.h"

std::uint32_t read_chd_bits(ChdBits& bits, int how_many) {
    std::uint32_t value = 0;
    for (int i = 0; i < how_many; ++i, ++bits.bit) {
        const std::uint64_t byte = bits.bit / 8;
        const std::uint32_t one = byte < bits.count ? bits.bytes[byte] >> (7 - bits.bit % 8) & 1u : 0u;
        value = value << 1 | one;
    }
    return value;
}

bool chd_bits_overrun(const ChdBits& bits) {
    return bits.bit > static_cast<std::uint64_t>(bits.count) * 8;
}

namespace {

// Canonical codes from the lengths, longest first, then the lookup table
// filled with each code's entries.
bool build_lookup(ChdHuffman& huffman) {
    std::uint32_t per_length[33] = {};
    for (std::uint8_t length : huffman.lengths) {
        if (length > huffman.max_bits) {
            return false;
        }
        ++per_length[length];
    }
    std::uint32_t start = 0;
    for (int length = 32; length > 0; --length) {
        const std::uint32_t next = (start + per_length[length]) >> 1;
        if (length != 1 && next * 2 != start + per_length[length]) {
            return false; // the lengths make no complete code
        }
        per_length[length] = start;
        start = next;
    }
    huffman.lookup.assign(std::size_t{1} << huffman.max_bits, 0);
    for (int symbol = 0; symbol < huffman.codes; ++symbol) {
        const int length = huffman.lengths[static_cast<std::size_t>(symbol)];
        if (length == 0) {
            continue;
        }
        const std::uint32_t code = per_length[length]++;
        const int shift = huffman.max_bits - length;
        const std::size_t first = static_cast<std::size_t>(code) << shift;
        const std::size_t end = static_cast<std::size_t>(code + 1) << shift;
        if (end > huffman.lookup.size()) {
            return false;
        }
        for (std::size_t i = first; i < end; ++i) {
            huffman.lookup[i] = static_cast<std::uint16_t>(symbol << 5 | length);
        }
    }
    return true;
}

} // namespace

bool import_chd_huffman(ChdHuffman& huffman, ChdBits& bits) {
    // A length of 1 escapes: 1 again is a length of 1, any other length
    // is repeated as often as the next field says, plus 3.
    const int field = huffman.max_bits >= 16 ? 5 : huffman.max_bits >= 8 ? 4 : 3;
    huffman.lengths.clear();
    const auto codes = static_cast<std::size_t>(huffman.codes);
    while (huffman.lengths.size() < codes) {
        std::uint32_t length = read_chd_bits(bits, field);
        std::uint32_t repeat = 1;
        if (length == 1) {
            length = read_chd_bits(bits, field);
            if (length != 1) {
                repeat = read_chd_bits(bits, field) + 3;
            }
        }
        if (huffman.lengths.size() + repeat > codes) {
            return false;
        }
        huffman.lengths.insert(huffman.lengths.end(), repeat, static_cast<std::uint8_t>(length));
    }
    return build_lookup(huffman) && !chd_bits_overrun(bits);
}

std::uint32_t decode_chd_symbol(const ChdHuffman& huffman, ChdBits& bits) {
    ChdBits ahead = bits;
    const std::uint16_t entry = huffman.lookup[read_chd_bits(ahead, huffman.max_bits)];
    bits.bit += entry & 0x1f;
    return entry >> 5;
}
