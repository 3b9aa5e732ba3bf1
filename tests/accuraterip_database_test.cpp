// The reader of AccurateRip database files, on files the database served.
#include "audio/accuraterip/accuraterip_database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> data_file(const std::string& name) {
    std::ifstream in(std::string(KORVEX_TEST_DATA) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The disc each file's name gives.
const DiscIds kTwoTracks{2, 0x0000f21c, 0x00027ef8, 0x05021002};
const DiscIds kElevenTracks{11, 0x0010e284, 0x009228a3, 0x9809ff0b};
const DiscIds kTwentyTracks{20, 0x002e5023, 0x029d8e49, 0x040eaa14};

// Every file is whole responses of the disc its name gives; the name is
// made as the database names it.
TEST(AccurateRipDatabase, ReadsTheFilesTheDatabaseServed) {
    const struct {
        const char* name;
        DiscIds ids;
        std::size_t bytes; // 13 + 9 a track, a response: 2 of 31, 32 of 112, 1 of 193
    } cases[] = {
        {"dBAR-002-0000f21c-00027ef8-05021002.bin", kTwoTracks, 62},
        {"dBAR-011-0010e284-009228a3-9809ff0b.bin", kElevenTracks, 3584},
        {"dBAR-020-002e5023-029d8e49-040eaa14.bin", kTwentyTracks, 193},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes = data_file(c.name);
        ASSERT_EQ(bytes.size(), c.bytes) << c.name;
        const DatabaseCheck check = check_database(bytes.data(), static_cast<std::uint32_t>(bytes.size()), c.ids);
        EXPECT_TRUE(check.whole) << c.name;
        EXPECT_FALSE(check.other_disc) << c.name;
        char name[kDatabaseNameLength + 1];
        database_file_name(c.ids, name);
        EXPECT_STREQ(name, c.name);
    }
}

// The two responses of the two-track file: confidences 12 and 20 with
// 284fc705 and 9cc1f32e, then 7 and 7 with dc77f9ab and dd97d2c3.
TEST(AccurateRipDatabase, SumsTheConfidenceOfEveryResponseThatMatches) {
    const std::vector<std::uint8_t> bytes = data_file("dBAR-002-0000f21c-00027ef8-05021002.bin");
    const AccurateRipDatabase database{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    const struct {
        std::uint32_t index, v1, v2, confidence;
    } cases[] = {
        {0, 0x284fc705, 0x12345678, 12}, {0, 0x12345678, 0xdc77f9ab, 7}, {0, 0x284fc705, 0xdc77f9ab, 19},
        {1, 0x9cc1f32e, 0, 20},          {1, 0, 0xdd97d2c3, 7},          {1, 0xdd97d2c3, 0x9cc1f32e, 27},
        {0, 0x9cc1f32e, 0xdd97d2c3, 0},  {1, 0x284fc705, 0xdc77f9ab, 0}, {0, 0x284fc706, 0xdc77f9aa, 0},
    };
    for (const auto& c : cases) {
        const TrackMatch match = match_track(database, c.index, c.v1, c.v2);
        EXPECT_EQ(match.confidence, c.confidence) << c.index << " " << std::hex << c.v1 << " " << c.v2;
        EXPECT_EQ(match.responses, 2u);
    }
}

// A response whose track has confidence 0 counts as none, matching or not;
// a track past a response's count is not in it.
TEST(AccurateRipDatabase, AResponseOfConfidenceZeroCountsAsNone) {
    std::vector<std::uint8_t> bytes = data_file("dBAR-002-0000f21c-00027ef8-05021002.bin");
    bytes[31 + 13] = 0; // the second response's track 1
    const AccurateRipDatabase database{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    const TrackMatch zero = match_track(database, 0, 0xdc77f9ab, 0);
    EXPECT_EQ(zero.confidence, 0u);
    EXPECT_EQ(zero.responses, 1u);
    const TrackMatch other = match_track(database, 1, 0xdd97d2c3, 0);
    EXPECT_EQ(other.confidence, 7u);
    EXPECT_EQ(other.responses, 2u);
    const TrackMatch past = match_track(database, 2, 0x284fc705, 0);
    EXPECT_EQ(past.confidence, 0u);
    EXPECT_EQ(past.responses, 0u);
}

// Anything but whole responses: nothing, every cut short of the end, a byte
// more, a response of no tracks.
TEST(AccurateRipDatabase, RefusesWhatIsNotWholeResponses) {
    const std::vector<std::uint8_t> bytes = data_file("dBAR-002-0000f21c-00027ef8-05021002.bin");
    for (std::uint32_t length = 0; length < bytes.size(); ++length) {
        const DatabaseCheck check = check_database(bytes.data(), length, kTwoTracks);
        EXPECT_EQ(check.whole, length == 31) << "cut at " << length;
    }
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(2);
    EXPECT_FALSE(check_database(longer.data(), static_cast<std::uint32_t>(longer.size()), kTwoTracks).whole);
    const std::uint8_t empty_response[13] = {0, 0x1c, 0xf2, 0, 0, 0xf8, 0x7e, 2, 0, 2, 0x10, 2, 5};
    EXPECT_FALSE(check_database(empty_response, sizeof empty_response, kTwoTracks).whole);
}

// A file of another disc names that disc: the first response of another.
TEST(AccurateRipDatabase, TellsTheDiscOfAnotherDiscsFile) {
    const std::vector<std::uint8_t> bytes = data_file("dBAR-002-0000f21c-00027ef8-05021002.bin");
    const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    const DiscIds ours{3, 0x59b, 0x1280, 0x10000803};
    const DatabaseCheck other = check_database(bytes.data(), length, ours);
    EXPECT_TRUE(other.whole);
    EXPECT_TRUE(other.other_disc);
    EXPECT_EQ(other.disc.audio_tracks, 2u);
    EXPECT_EQ(other.disc.sum, 0x0000f21cu);
    EXPECT_EQ(other.disc.weighted, 0x00027ef8u);
    EXPECT_EQ(other.disc.freedb, 0x05021002u);
    // One ID apart in the second response alone is still another disc's file.
    std::vector<std::uint8_t> mixed = bytes;
    mixed[31 + 9] ^= 1; // the second response's FreeDB ID, 05021003
    const DatabaseCheck second = check_database(mixed.data(), length, kTwoTracks);
    EXPECT_TRUE(second.other_disc);
    EXPECT_EQ(second.disc.freedb, 0x05021003u);
    char text[kDiscIdLength + 1];
    disc_id_text(second.disc, text);
    EXPECT_STREQ(text, "002-0000f21c-00027ef8-05021003");
}

} // namespace
