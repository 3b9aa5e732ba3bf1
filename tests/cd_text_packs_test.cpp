// CD-TEXT packs into texts: packs laid by hand, each with its CRC from the
// test's own bit-by-bit construction, read in the 18-byte form a drive gives
// and the 16-byte form some image files store.
#include "platform/posix/model/cd_text_packs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// CRC-16 x^16 + x^12 + x^5 + 1 from zero, a bit at a time, high bit first;
// the pack stores it inverted.
std::uint16_t crc_before_inversion(const Bytes& bytes, std::size_t length) {
    unsigned crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = ((crc >> 15) & 1) != ((bytes[i] >> bit) & 1);
            crc = ((crc << 1) & 0xFFFF) ^ (top ? 0x1021 : 0);
        }
    }
    return static_cast<std::uint16_t>(crc);
}

TEST(CdTextPacks, TheTestsCrcGivesThePublishedCheckValue) {
    // CRC-16/XMODEM's published check value over "123456789".
    const Bytes digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc_before_inversion(digits, digits.size()), 0x31C3);
}

// A pack of 16 bytes: type, track, sequence number, block and character
// place, then the text's bytes (padded with zeros to 12).
Bytes pack16(std::uint8_t type, std::uint8_t track, std::uint8_t sequence, std::uint8_t block_and_place,
             const std::string& text) {
    Bytes pack(16, 0);
    pack[0] = type;
    pack[1] = track;
    pack[2] = sequence;
    pack[3] = block_and_place;
    for (std::size_t i = 0; i < text.size() && i < 12; ++i) {
        pack[4 + i] = static_cast<std::uint8_t>(text[i]);
    }
    return pack;
}

// The 18-byte form of a pack: its CRC inverted, high byte first; `spoilt`
// flips a bit of it.
Bytes with_crc(Bytes pack, bool spoilt) {
    const auto crc = static_cast<std::uint16_t>(~crc_before_inversion(pack, 16));
    pack.push_back(static_cast<std::uint8_t>(crc >> 8));
    pack.push_back(static_cast<std::uint8_t>((crc & 0xFF) ^ (spoilt ? 0x01 : 0x00)));
    return pack;
}

struct Text {
    int track;
    std::uint8_t field;
    std::string utf8;
};

struct PacksCase {
    const char* name;
    std::vector<Bytes> packs; // 16 bytes each
    std::vector<std::size_t> spoilt;
    std::vector<Text> texts; // every text not "" the packs give
};

using namespace std::string_literals;

// "Disc\0One\0Two\0Three\0": the second pack begins at place 3 of track 2's
// string (its zero).
const std::vector<Bytes> kTitles{
    pack16(0x80, 0, 0, 0x00, "Disc\0One\0Two"s),
    pack16(0x80, 2, 1, 0x03, "\0Three\0"s),
};

// "A Very Long Title Indeed, And Longer\0" (37 bytes) of track 1 and "B\0"
// of track 2: the string's place in its third pack is 24, in its fourth 36,
// each told as 15.
const std::vector<Bytes> kLongTitle{
    pack16(0x80, 1, 0, 0x00, "A Very Long "),
    pack16(0x80, 1, 1, 0x0C, "Title Indeed"),
    pack16(0x80, 1, 2, 0x0F, ", And Longer"),
    pack16(0x80, 1, 3, 0x0F, "\0B\0"s),
};

const std::vector<PacksCase> kCases{
    {"strings run on across packs", kTitles, {}, {{0, 0, "Disc"}, {1, 0, "One"}, {2, 0, "Two"}, {3, 0, "Three"}}},
    {"a bad pack loses the strings it held a part of", kTitles, {1}, {{0, 0, "Disc"}, {1, 0, "One"}}},
    {"a bad first pack: the strings begun after it are kept", kTitles, {0}, {{3, 0, "Three"}}},
    {"a long string whole", kLongTitle, {}, {{1, 0, "A Very Long Title Indeed, And Longer"}, {2, 0, "B"}}},
    // The fourth pack's place, 15, is what the run's would be without the
    // third: only its sequence number tells one is missing.
    {"a long string missing its middle is lost", kLongTitle, {2}, {{2, 0, "B"}}},
    {"each field its own run, performer and message",
     {pack16(0x80, 0, 0, 0x00, "T0\0T1\0"s), pack16(0x81, 0, 1, 0x00, "P0\0P1\0"s),
      pack16(0x85, 1, 2, 0x00, "Note\0"s)},
     {},
     {{0, 0, "T0"}, {1, 0, "T1"}, {0, 1, "P0"}, {1, 1, "P1"}, {1, 5, "Note"}}},
    {"songwriter, composer and arranger",
     {pack16(0x82, 1, 0, 0x00, "S\0"s), pack16(0x83, 1, 1, 0x00, "C\0"s), pack16(0x84, 2, 2, 0x00, "A\0"s)},
     {},
     {{1, 2, "S"}, {1, 3, "C"}, {2, 4, "A"}}},
    {"a TAB is the track before's text",
     {pack16(0x81, 0, 0, 0x00, "Band\0\t\0\t\0"s), pack16(0x81, 3, 1, 0x00, "Guest\0\t\0"s)},
     {},
     {{0, 1, "Band"}, {1, 1, "Band"}, {2, 1, "Band"}, {3, 1, "Guest"}, {4, 1, "Guest"}}},
    {"ISO-8859-1 into UTF-8",
     {pack16(0x80, 1, 0, 0x00, "Caf\xE9 \xC6ther\0"s)},
     {},
     {{1, 0, "Caf\xC3\xA9 \xC3\x86ther"}}},
    {"other blocks, double-byte blocks, extension packs and other types are passed over",
     {pack16(0x80, 1, 0, 0x00, "One\0"s), pack16(0x80, 1, 0, 0x10, "Eins\0"s), pack16(0x80, 1, 0, 0x80, "Ichi\0"s),
      pack16(0x80, 0x81, 1, 0x00, "Ext\0"s), pack16(0x86, 1, 1, 0x00, "Id\0"s), pack16(0x8F, 0, 2, 0x00, "")},
     {},
     {{1, 0, "One"}}},
};

std::vector<Text> texts_given(const std::string (&text)[kMaxTracks + 1][CD_TEXT_FIELDS]) {
    std::vector<Text> given;
    for (std::uint8_t field = 0; field < CD_TEXT_FIELDS; ++field) {
        for (int track = 0; track <= kMaxTracks; ++track) {
            if (!text[track][field].empty()) {
                given.push_back(Text{track, field, text[track][field]});
            }
        }
    }
    return given;
}

std::vector<Text> in_order(std::vector<Text> texts) {
    std::sort(texts.begin(), texts.end(),
              [](const Text& a, const Text& b) { return a.field != b.field ? a.field < b.field : a.track < b.track; });
    return texts;
}

bool operator==(const Text& a, const Text& b) {
    return a.track == b.track && a.field == b.field && a.utf8 == b.utf8;
}

void PrintTo(const Text& text, std::ostream* out) {
    *out << "track " << text.track << " field " << int{text.field} << " \"" << text.utf8 << "\"";
}

TEST(CdTextPacks, EighteenBytePacksGiveTheirTexts) {
    for (const PacksCase& c : kCases) {
        Bytes bytes;
        for (std::size_t i = 0; i < c.packs.size(); ++i) {
            const bool spoilt = std::find(c.spoilt.begin(), c.spoilt.end(), i) != c.spoilt.end();
            const Bytes pack = with_crc(c.packs[i], spoilt);
            bytes.insert(bytes.end(), pack.begin(), pack.end());
        }
        std::string text[kMaxTracks + 1][CD_TEXT_FIELDS];
        text[7][0] = "left from before";
        const std::size_t left_out = decode_cd_text_packs(bytes.data(), c.packs.size(), false, text);
        EXPECT_EQ(left_out, c.spoilt.size()) << c.name;
        EXPECT_EQ(texts_given(text), in_order(c.texts)) << c.name;
    }
}

TEST(CdTextPacks, SixteenBytePacksGiveTheSameTextsUnchecked) {
    for (const PacksCase& c : kCases) {
        if (!c.spoilt.empty()) {
            continue; // a pack without CRC cannot be told bad
        }
        Bytes bytes;
        for (const Bytes& pack : c.packs) {
            bytes.insert(bytes.end(), pack.begin(), pack.end());
        }
        std::string text[kMaxTracks + 1][CD_TEXT_FIELDS];
        EXPECT_EQ(decode_cd_text_packs(bytes.data(), c.packs.size(), true, text), 0u) << c.name;
        EXPECT_EQ(texts_given(text), in_order(c.texts)) << c.name;
    }
}

} // namespace
