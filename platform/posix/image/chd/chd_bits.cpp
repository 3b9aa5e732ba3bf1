// The bit reader and Huffman decoder of a CHD's compressed hunk map and of
// its huff hunks.
#include "platform/posix/image/chd/chd_bits.h"
#include "platform/big_endian.h"

#include <algorithm>

std::uint32_t read_chd_bits(ChdBits& bits, int how_many) {
    if (how_many == 0) {
        return 0;
    }
    // Up to 32 bits from any bit of a byte lie within 5 bytes.
    const std::uint64_t byte = bits.bit / 8;
    std::uint64_t window = 0;
    for (std::uint64_t i = byte; i < byte + 5; ++i) {
        window = window << 8 | (i < bits.count ? bits.bytes[i] : 0u);
    }
    const auto shift = static_cast<int>(40 - bits.bit % 8) - how_many;
    bits.bit += static_cast<std::uint64_t>(how_many);
    return static_cast<std::uint32_t>(window >> shift & ((std::uint64_t{1} << how_many) - 1));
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
    // The next max_bits bits (16 at most) lie in the 4 bytes from the
    // current one; near the end, the bit reader reads zeros past it.
    const std::uint64_t byte = bits.bit / 8;
    std::uint32_t next = 0;
    if (byte + 4 <= bits.count) {
        next = load_be32(bits.bytes + byte) << (bits.bit % 8) >> (32 - huffman.max_bits);
    } else {
        ChdBits ahead = bits;
        next = read_chd_bits(ahead, huffman.max_bits);
    }
    const std::uint16_t entry = huffman.lookup[next];
    bits.bit += entry & 0x1f;
    return entry >> 5;
}

bool import_chd_huffman_coded(ChdHuffman& huffman, ChdBits& bits) {
    // 1. The small code of 24 symbols: symbol 0's length, the first other
    //    symbol that has one, then 3 bits a symbol up to a 7.
    ChdHuffman small{24, 6, std::vector<std::uint8_t>(24, 0), {}};
    small.lengths[0] = static_cast<std::uint8_t>(read_chd_bits(bits, 3));
    for (std::uint32_t symbol = read_chd_bits(bits, 3) + 1; symbol < 24; ++symbol) {
        const std::uint32_t length = read_chd_bits(bits, 3);
        if (length == 7) {
            break;
        }
        small.lengths[symbol] = static_cast<std::uint8_t>(length);
    }
    if (!build_lookup(small)) {
        return false;
    }
    // 2. The lengths in that code: symbol n a length of n - 1, symbol 0 the
    //    last length again 2 + 3 bits more times, from 9 on with a longer
    //    count after (as many bits as codes - 9 takes).
    int count_bits = 0;
    while (static_cast<std::uint32_t>(huffman.codes - 9) >> count_bits != 0) {
        ++count_bits;
    }
    const auto codes = static_cast<std::size_t>(huffman.codes);
    huffman.lengths.clear();
    std::uint8_t last = 0;
    while (huffman.lengths.size() < codes) {
        const std::uint32_t symbol = decode_chd_symbol(small, bits);
        std::size_t repeat = 1;
        if (symbol != 0) {
            last = static_cast<std::uint8_t>(symbol - 1);
        } else {
            repeat = read_chd_bits(bits, 3) + 2;
            repeat += repeat == 9 ? read_chd_bits(bits, count_bits) : 0;
        }
        repeat = std::min(repeat, codes - huffman.lengths.size());
        huffman.lengths.insert(huffman.lengths.end(), repeat, last);
    }
    return build_lookup(huffman) && !chd_bits_overrun(bits);
}

bool decode_chd_huffman_bytes(const std::uint8_t* in, std::uint32_t in_bytes, std::uint8_t* out,
                              std::uint32_t out_bytes) {
    ChdBits bits{in, in_bytes, 0};
    ChdHuffman huffman{256, 16, {}, {}};
    if (!import_chd_huffman_coded(huffman, bits)) {
        return false;
    }
    for (std::uint32_t i = 0; i < out_bytes; ++i) {
        out[i] = static_cast<std::uint8_t>(decode_chd_symbol(huffman, bits));
    }
    return !chd_bits_overrun(bits);
}
