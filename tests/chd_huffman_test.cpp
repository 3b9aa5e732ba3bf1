// The Huffman codes of a CHD, from bit strings written by hand as MAME
// defines them: the map's code lengths (4-bit fields, 1 escaping a run), and
// the huff codec's, whose 256 lengths are coded with a small code of 24
// symbols (3-bit lengths) that is sent first.
#include "platform/posix/image/chd/chd_bits.h"
#include "platform/posix/image/chd/chd_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The bytes of a string of 0s and 1s (spaces ignored), zeros after the last bit.
std::vector<std::uint8_t> bytes_of(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    int bit = 0;
    for (const char c : text) {
        if (c == ' ') {
            continue;
        }
        if (bit % 8 == 0) {
            bytes.push_back(0);
        }
        bytes.back() = static_cast<std::uint8_t>(bytes.back() | (c == '1' ? 1 : 0) << (7 - bit % 8));
        ++bit;
    }
    return bytes;
}

TEST(ChdHuffman, ReadsTheMapsCodeLengthsAndRefusesAnIncompleteCode) {
    // Sixteen 4-bit codes: 1 (escape), 4, 13 (3 + 13 repeats); then 0101 is kind 5.
    std::vector<std::uint8_t> bytes = bytes_of("0001 0100 1101 0101");
    ChdBits bits{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0};
    ChdHuffman huffman{16, 8, {}, {}};
    ASSERT_TRUE(import_chd_huffman(huffman, bits));
    EXPECT_EQ(decode_chd_symbol(huffman, bits), 5u);
    // Kinds 0, 4 and 5 of two bits each, the rest none (1, 0, 10 - 3): 11 stays unused.
    bytes = bytes_of("0010 0000 0000 0000 0010 0010 0001 0000 0111");
    bits = ChdBits{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0};
    EXPECT_FALSE(import_chd_huffman(huffman, bits));
}

// The small code's lengths for the huff codec's test cases: symbol 0 (a run
// of the last length), then from `start` on 3 bits each up to a 7.
const std::string kSmallZeroAndNine = "001 111 000 001 111";                             // 0: 1 bit, 9: 1 bit
const std::string kSmallZeroOneNine = "001 000 010 000 000 000 000 000 000 000 010 111"; // 0: 1, 1: 2, 9: 2

TEST(ChdHuffman, DecodesAHuffHunk) {
    // Every byte value 8 bits long: symbol 9 (length 8, code 1), then a run
    // (code 0) of 7 + 2 + 246 more. Canonical codes of one length go in
    // symbol order, so each byte codes as itself: 5, then 255.
    const std::vector<std::uint8_t> in = bytes_of(kSmallZeroAndNine + " 1 0 111 11110110 00000101 11111111");
    std::uint8_t out[2] = {};
    ASSERT_TRUE(decode_chd_huffman_bytes(in.data(), static_cast<std::uint32_t>(in.size()), out, 2));
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 255);
    // A third byte is past the stream's end.
    std::uint8_t more[3] = {};
    EXPECT_FALSE(decode_chd_huffman_bytes(in.data(), static_cast<std::uint32_t>(in.size()), more, 3));
}

TEST(ChdHuffman, RefusesAHuffHunkWhoseCodesAreIncompleteOrOverfull) {
    const std::string cases[] = {
        // 255 byte values of 8 bits (symbol 9 as code 01, then a run of 9 +
        // 245 more) and one of none (symbol 1 as 00): one 8-bit code unused.
        kSmallZeroOneNine + " 01 1 111 11110101 00",
        // The small code itself: symbol 0 of two bits, 9 of one; 01 unused.
        "010 111 000 001 111 1 0 111 11110110",
        // Symbols 0, 8 and 9 of one bit each: one too many.
        "001 111 001 001 111 1 0 111 11110110",
    };
    for (const std::string& text : cases) {
        const std::vector<std::uint8_t> in = bytes_of(text + std::string(16, '0'));
        std::uint8_t out[2] = {};
        EXPECT_FALSE(decode_chd_huffman_bytes(in.data(), static_cast<std::uint32_t>(in.size()), out, 2)) << text;
    }
}

} // namespace
