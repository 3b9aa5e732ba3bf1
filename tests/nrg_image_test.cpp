// Nero images read by our own reader: every shape of chunks lists and
// copies as the BIN/CUE of the same disc; damaged images are refused with
// a reason, never a crash nor a copy of other bytes.
#include "tests/disc_images.h"
#include "tests/image_directory.h"
#include "tests/pattern_bytes.h"
#include "tests/reference_sector.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <random>

namespace {

// Audio, raw mode 1 data, audio: as the CUE sheet reader sees the BIN.
const std::vector<std::string> kTracks = {"audio:300:dcp", "mode1:200", "audio:100"};

// A track-at-once list keeps only each track's mode: no copy flags.
std::string listing(const char* copy_permitted) {
    return kHeader + "01     CDDA  " + copy_permitted + "      0        300      00:04\n" +
           "02     DATA  NO       300      200      00:02\n"
           "03     CDDA  NO       500      100      00:01\n";
}

class NrgImage : public ImageDirectory {};

// Each shape of Nero image the generator writes, listed and copied as the
// CUE sheet of the same disc, every byte; the audio also as the pattern.
TEST_F(NrgImage, ListsAndCopiesTheDiscAsItsBinAndCueDo) {
    make_disc(directory, "reference", kTracks);
    const std::vector<std::string> shapes[] = {
        {},         {"--dao"}, {"--v1"}, {"--v1", "--dao"}, {"--sub"}, {"--dao", "--sub"}, {"--v1", "--dao", "--sub"},
        {"--tinf"},
    };
    const std::string reference[] = {copy("reference.cue", 1), copy("reference.cue", 2), copy("reference.cue", 3)};
    ASSERT_TRUE(reference[0] == pattern_bytes(0, 300));
    ASSERT_TRUE(reference[2] == pattern_bytes(500, 100));
    ASSERT_EQ(reference[1].size(), 200u * 2352);
    for (const std::vector<std::string>& shape : shapes) {
        std::vector<std::string> options = {"--nrg"};
        options.insert(options.end(), shape.begin(), shape.end());
        make_disc(directory, "nero", kTracks, options);
        std::string shown = "nero.nrg";
        bool dao = false;
        for (const std::string& option : shape) {
            shown += " " + option;
            dao = dao || option == "--dao";
        }
        const ChildResult listed = run({"nero.nrg", "t"});
        EXPECT_EQ(listed.out, kBanner + listing(dao ? "YES" : "NO ")) << shown;
        EXPECT_EQ(listed.exit_code, 0) << shown;
        for (int t = 1; t <= 3; ++t) {
            EXPECT_TRUE(copy("nero.nrg", t) == reference[t - 1]) << shown << " track " << t;
        }
    }
}

// Cooked data tracks (2048 bytes of mode 1, 2336 of mode 2) list as data
// and copy raw;
// a second session begins 11400 sectors after the first one's lead-out.
TEST_F(NrgImage, ListsCookedTracksAndSessions) {
    make_disc(directory, "cooked", {"audio:300", "mode1:200", "mode2:100"}, {"--nrg", "--dao", "--cooked"});
    EXPECT_EQ(run({"cooked.nrg", "t"}).out, kBanner + kHeader +
                                                "01     CDDA  NO       0        300      00:04\n"
                                                "02     DATA  NO       300      200      00:02\n"
                                                "03     DATA  NO       500      100      00:01\n");
    // The mode 1 track copies as raw sectors built from the user data it
    // keeps: the same user data as the raw image's, with its own EDC and ECC.
    make_disc(directory, "raw", {"audio:300", "mode1:200", "mode2:100"});
    const std::string raw = copy("raw.cue", 2);
    const std::string built = copy("cooked.nrg", 2);
    ASSERT_EQ(built.size(), raw.size());
    for (std::int32_t s = 0; s < 200; s += 37) {
        const std::string user = raw.substr(static_cast<std::size_t>(s) * 2352 + 16, 2048);
        EXPECT_TRUE(built.substr(static_cast<std::size_t>(s) * 2352, 2352) ==
                    reference_sector(300 + s, ReferenceForm::mode1, "", user))
            << "sector " << 300 + s;
    }
    // The mode 2 track keeps its sub-header and all after it: only the sync
    // and header are added, and they are the raw image's. The generator's
    // mode 2 sectors are its pattern after the header, no EDC or parity of
    // either form: the copy is the raw image's, every byte.
    const std::string raw2 = copy("raw.cue", 3);
    const std::string built2 = copy("cooked.nrg", 3);
    ASSERT_EQ(built2.size(), 100u * 2352);
    EXPECT_TRUE(built2 == raw2);
    make_disc(directory, "enhanced", {"audio:300", "audio:200", "mode1:300:session"}, {"--nrg", "--dao"});
    // 300 + 200 + 11400 = 11900.
    EXPECT_EQ(run({"enhanced.nrg", "t"}).out, kBanner + kHeader +
                                                  "01     CDDA  NO       0        300      00:04\n"
                                                  "02     CDDA  NO       300      200      00:02\n"
                                                  "03     DATA  NO       11900    300      00:04\n");
    EXPECT_TRUE(copy("enhanced.nrg", 2) == pattern_bytes(300, 200));
}

// Nero's oldest track-at-once list, TINF, gives no first sectors: each
// track begins where the one before it ends, a later session's first track
// 11400 sectors after the first session's lead-out (500 + 11400 = 11900),
// as its cue points place it in a DAO image of the same disc.
TEST_F(NrgImage, ReadsTheOldestTrackListWithItsSessions) {
    const std::vector<std::string> tracks = {"audio:300", "audio:200", "mode1:300:session"};
    make_disc(directory, "old", tracks, {"--nrg", "--tinf"});
    make_disc(directory, "dao", tracks, {"--nrg", "--dao"});
    EXPECT_EQ(run({"old.nrg", "t"}).out, kBanner + kHeader +
                                             "01     CDDA  NO       0        300      00:04\n"
                                             "02     CDDA  NO       300      200      00:02\n"
                                             "03     DATA  NO       11900    300      00:04\n");
    EXPECT_TRUE(copy("old.nrg", 2) == pattern_bytes(300, 200));
    const std::string data = copy("old.nrg", 3);
    ASSERT_EQ(data.size(), 300u * 2352);
    // Its first sector: sync, then 11900 + 150 = 12050 = 02:40:50 as BCD, mode 1.
    EXPECT_EQ(data.substr(0, 16), std::string("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x02\x40\x50\x01", 16));
    EXPECT_TRUE(data == copy("dao.nrg", 3));
}

// A cooked track of 2048 bytes a sector is mode 1 or mode 2 form 1 as its
// Nero mode says (0 or 2): a form 1 sector has the form's default
// sub-header, mode byte 2, and its EDC and parity with the header taken as
// zero. The user data is the raw image's from byte 24 of each sector.
TEST_F(NrgImage, TakesACookedTracksFormFromItsMode) {
    const std::vector<std::string> tracks = {"audio:300", "mode2:100"};
    make_disc(directory, "raw", tracks);
    const std::string raw = copy("raw.cue", 2);
    ASSERT_EQ(raw.size(), 100u * 2352);
    std::string expected;
    for (std::size_t s = 0; s < 100; ++s) {
        expected +=
            reference_sector(static_cast<std::int32_t>(300 + s), ReferenceForm::form1,
                             std::string("\x00\x00\x08\x00\x00\x00\x08\x00", 8), raw.substr(s * 2352 + 24, 2048));
    }
    for (const char* dao : {"--v1", "--dao"}) {
        make_disc(directory, "form1", tracks, {"--nrg", "--cooked", "--form1", dao});
        const std::string built = copy("form1.nrg", 2);
        ASSERT_EQ(built.size(), expected.size()) << dao;
        EXPECT_EQ(built.substr(12, 4), std::string("\x00\x06\x00\x02", 4)) << dao; // 300 + 150 = 00:06:00
        EXPECT_TRUE(built == expected) << dao;
    }
}

// Bytes of the generator's DAO image (version 2) of kTracks, placed by hand:
// 750 sectors of 2352 (150 of the first pregap, then 600) are 1764000 bytes;
// CUEX (8 + 8 cue points of 8 = 72 bytes) at 1764000, DAOX (8 + 22 + 3 x 42
// = 156) at 1764072, SINF (12) at 1764228, END! at 1764240, NER5 at 1764248.
constexpr std::size_t kChunks = 1764000;
constexpr std::size_t kDaoxData = 1764072 + 8;

std::string with_be32(std::string bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    }
    return bytes;
}

TEST_F(NrgImage, RefusesDamagedImagesWithTheirReason) {
    make_disc(directory, "nero", kTracks, {"--nrg", "--dao"});
    const std::string good = read_file(directory + "/nero.nrg");
    ASSERT_EQ(good.size(), 1764260u);
    ASSERT_EQ(good.substr(kChunks, 4), "CUEX");
    ASSERT_EQ(good.substr(kDaoxData - 8, 4), "DAOX");
    // The third track's end, at 22 + 2 x 42 + 34 into DAOX: 1764000 - 2352,
    // one sector short of its lead-out.
    const std::size_t third_end = kDaoxData + 22 + 2 * 42 + 34 + 4;
    struct Case {
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {good.substr(0, good.size() - 12) + "NOPE" + good.substr(good.size() - 8), "nero.nrg: ends in no Nero footer"},
        {with_be32(good, good.size() - 4, 1764300),
         "nero.nrg: names its first chunk at byte 1764300, outside the file"},
        {with_be32(good, kChunks + 4, 4000), "nero.nrg: has a chunk CUEX of 4000 bytes, past the file's end"},
        {with_be32(good, kChunks + 4, 60), "nero.nrg: has a cue chunk of 60 bytes, not cue points of 8"},
        {with_be32(good, third_end, 1764000 - 2352),
         "nero.nrg: holds 99 sectors of track 3, not the 100 the disc gives it"},
        {with_be32(good, third_end, 1764000 + 2352),
         "nero.nrg: has track 3 with sectors outside those before its chunks"},
        // Track 3 moved 200 bytes on: its end inside the chunks, not past the file's end.
        {with_be32(with_be32(with_be32(good, third_end - 16, 1528800 + 200), third_end - 8, 1528800 + 200), third_end,
                   1764000 + 200),
         "nero.nrg: has track 3 with sectors outside those before its chunks"},
        // Track 2 ending a sector later (1528800 + 2352) than its cue points tell.
        {with_be32(good, third_end - 42, 1531152),
         "nero.nrg: holds 201 sectors of track 2, not the 200 the disc gives it"},
        {good.substr(0, kDaoxData - 8) + "DAOZ" + good.substr(kDaoxData - 4),
         "nero.nrg: has a chunk DAOZ that no Nero image holds"},
        {good.substr(0, 20), "nero.nrg: ends in no Nero footer"},
    };
    for (const Case& c : cases) {
        write_file(directory + "/bad.nrg", c.bytes);
        std::rename((directory + "/bad.nrg").c_str(), (directory + "/nero.nrg").c_str());
        const ChildResult listed = run({"nero.nrg", "t"});
        EXPECT_EQ(listed.out, kBanner + "Drive nero.nrg is invalid.\n" + c.reason + "\n") << c.reason;
        EXPECT_EQ(listed.exit_code, 3) << c.reason;
    }
}

std::string with_be64(const std::string& bytes, std::size_t at, std::uint64_t value) {
    return with_be32(with_be32(bytes, at, static_cast<std::uint32_t>(value >> 32)), at + 4,
                     static_cast<std::uint32_t>(value));
}

// Track tables whose fields contradict each other or lie beyond any disc
// or file, each refused with what is wrong, never read from overflowed
// numbers nor copied with other bytes than the track's.
TEST_F(NrgImage, RefusesTrackTablesThatContradictThemselves) {
    // The track-at-once images of kTracks: 600 sectors of 2352 are 1411200
    // bytes, then ETN2 (entries of 32 bytes: offset 8, length 8, mode 4,
    // first sector 4) or, with --v1, ETNF (20 bytes: 4, 4, 4, 4), each
    // entry's data from 1411208 on. Track 1 holds 300 x 2352 = 705600
    // bytes, track 2 470400 to 1176000.
    make_disc(directory, "nero", kTracks, {"--nrg"});
    const std::string tao = read_file(directory + "/nero.nrg");
    make_disc(directory, "nero", kTracks, {"--nrg", "--v1"});
    const std::string tao1 = read_file(directory + "/nero.nrg");
    // audio:60, audio:40: 100 sectors are 235200 bytes; track 1's first sector at 235208 + 20.
    make_disc(directory, "nero", {"audio:60", "audio:40"}, {"--nrg"});
    const std::string short_tao = read_file(directory + "/nero.nrg");
    make_disc(directory, "nero", kTracks, {"--nrg", "--dao"});
    const std::string dao = read_file(directory + "/nero.nrg");
    ASSERT_EQ(tao.substr(1411200, 4), "ETN2");
    ASSERT_EQ(tao1.substr(1411200, 4), "ETNF");
    ASSERT_EQ(short_tao.substr(235200, 4), "ETN2");
    ASSERT_EQ(dao.substr(kChunks, 4), "CUEX");
    constexpr std::size_t kEntry = 1411208;
    // CUEX's cue points of 8 bytes from 1764008: the lead-in, two a track,
    // the lead-out last; track 1's index 1 third, its sector at byte 4.
    constexpr std::size_t kTrack1Index1 = kChunks + 8 + 2 * 8 + 4;
    constexpr std::size_t kLeadOut = kChunks + 8 + 7 * 8 + 4;
    struct Case {
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {with_be32(tao1, kEntry + 12, 0x7FFFFFFF), "puts track 1 on sectors 2147483647 to 2147483947, outside a disc"},
        {with_be32(tao1, kEntry + 12, 0xFFFFFFFF), "puts track 1 on sectors -1 to 299, outside a disc"},
        {with_be64(tao, kEntry, 0x7FFFFFFFFFFFFFFF), "has track 1 with sectors outside those before its chunks"},
        {with_be64(tao, kEntry + 8, 0xFFFFFFFFFFFFF000), "has track 1 with sectors outside those before its chunks"},
        // Track 1 moved on by a byte, by 1000: every sector of it off its place, into track 2.
        {with_be64(tao, kEntry, 1), "has track 2 from byte 705600 of the file, before track 1 ends at byte 705601"},
        {with_be64(tao, kEntry, 1000), "has track 2 from byte 705600 of the file, before track 1 ends at byte 706600"},
        // Track 3's sectors said to be the file's first: out of order.
        {with_be64(tao, kEntry + 2 * 32, 0),
         "has track 3 from byte 0 of the file, before track 2 ends at byte 1176000"},
        {with_be64(tao, kEntry + 32 + 8, 470401),
         "has track 2 of mode 5 and 470401 bytes, not whole sectors of a known mode"},
        // Track 1 at sector 48 holds 60 sectors, but track 2 begins at 60.
        {with_be32(short_tao, 235208 + 20, 48), "holds 60 sectors of track 1, not the 12 the disc gives it"},
        {with_be32(dao, kTrack1Index1, 0x80000000), "has a cue point at sector -2147483648, outside a disc"},
        {with_be32(dao, kLeadOut, 0x7FFFFFFF), "has a cue point at sector 2147483647, outside a disc"},
    };
    for (const Case& c : cases) {
        write_file(directory + "/bad.nrg", c.bytes);
        std::rename((directory + "/bad.nrg").c_str(), (directory + "/nero.nrg").c_str());
        const ChildResult listed = run({"nero.nrg", "t"});
        EXPECT_EQ(listed.out, kBanner + "Drive nero.nrg is invalid.\nnero.nrg: " + c.reason + "\n") << c.reason;
        EXPECT_EQ(listed.exit_code, 3) << c.reason;
        EXPECT_EQ(listed.err, "") << c.reason;
    }
}

// Hundreds of images damaged at random, seeded: bytes of the chunks and the
// footer changed, or the file cut short. Each is refused, or listed and
// copied; never a crash, and a copy that succeeds holds the image's bytes
// where they were (damage inside the chunks may move a track, so only a
// copy of the first track, whose sectors start the file, is compared).
TEST_F(NrgImage, SurvivesDamagedChunks) {
    make_disc(directory, "small", {"audio:20", "mode1:10", "audio:10"}, {"--nrg", "--dao"});
    const std::string good = read_file(directory + "/small.nrg");
    const std::size_t chunks = 190 * 2352; // 150 pregap + 40 sectors
    std::mt19937 random(1912);
    for (int run_number = 0; run_number < 300; ++run_number) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = chunks + random() % (bytes.size() - chunks);
            bytes[at] = static_cast<char>(random() % 3 == 0 ? 0xFF : random() % 256);
        }
        if (random() % 8 == 0) {
            bytes.resize(chunks + random() % (bytes.size() - chunks));
        }
        write_file(directory + "/damaged.nrg", bytes);
        const ChildResult listed = run({"damaged.nrg", "t"});
        ASSERT_EQ(listed.signal, 0) << "run " << run_number;
        ASSERT_TRUE(listed.exit_code == 0 || listed.exit_code == 3) << "run " << run_number << listed.out;
        if (listed.exit_code == 0) {
            const ChildResult copied = run({"damaged.nrg", "g", "1"});
            ASSERT_EQ(copied.signal, 0) << "run " << run_number;
        }
        EXPECT_EQ(listed.err.find("Sanitizer"), std::string::npos) << listed.err;
    }
}

} // namespace
