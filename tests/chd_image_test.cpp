// CHD images made by chdman from the generator's discs, read by the real
// program: each lists and copies as the BIN/CUE it was made from and as
// what chdman extractcd gives back; damaged ones are refused or fail to read.
#include "tests/disc_images.h"
#include "tests/reference_sector.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <sstream>
#include <utility>

namespace {

const std::string kChdman = "/usr/bin/chdman";

// A copy of `bytes` with `patch` written over it at `at`.
std::string patched(std::string bytes, std::size_t at, const std::string& patch) {
    return bytes.replace(at, patch.size(), patch);
}

std::uint64_t big_endian_at(const std::string& bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

struct ChdCase {
    const char* codec;
    const char* hunk_bytes; // "" for chdman's choice
    std::vector<std::string> disc_options;
};

class ChdImage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tool_installed(kChdman)) {
            GTEST_SKIP() << "chdman (Debian mame-tools) is not installed; scripts/install-deps installs it";
        }
        directory = make_temp_directory();
    }

    ChildResult run(const std::vector<std::string>& arguments) {
        return run_korvex_program(arguments, directory);
    }

    // `chdman createcd` of the sheet with the codec and hunk size.
    void make_chd(const std::string& sheet, const std::string& chd, const std::string& codec,
                  const std::string& hunk_bytes) {
        std::vector<std::string> argv = {kChdman, "createcd", "-i", sheet, "-o", chd, "-c", codec, "-f"};
        if (!hunk_bytes.empty()) {
            argv.insert(argv.end(), {"-hs", hunk_bytes});
        }
        const ChildResult made = run_program(argv, directory);
        ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    }

    // chdman's own extraction, as a sheet and one BIN.
    std::string extract(const std::string& chd, const std::string& base) {
        const ChildResult extracted =
            run_program({kChdman, "extractcd", "-i", chd, "-o", base + ".cue", "-ob", base + ".bin", "-f"}, directory);
        EXPECT_EQ(extracted.exit_code, 0) << extracted.out << extracted.err;
        return base + ".cue";
    }

    // How many hunks chdman's info gives to the codec of this name.
    int hunks_by_codec(const std::string& chd, const std::string& name) {
        const ChildResult info = run_program({kChdman, "info", "-v", "-i", chd}, directory);
        EXPECT_EQ(info.exit_code, 0) << info.out << info.err;
        // "       123   100.0%  Huffman", after a line of dashes.
        std::istringstream lines(info.out.substr(info.out.find("----------")));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            int hunks = 0;
            std::string percent;
            std::string codec;
            if (words >> hunks >> percent && std::getline(words >> std::ws, codec) &&
                codec.substr(0, codec.find_last_not_of(' ') + 1) == name) {
                return hunks;
            }
        }
        return 0;
    }

    // A track's copy, the WAV header left off; "" when it failed.
    std::string copy_track(const std::string& image, int track) {
        const std::string wave = directory + "/Track" + std::to_string(track) + ".Wav";
        const ChildResult copied = run({image, "g", std::to_string(track)});
        EXPECT_EQ(copied.exit_code, 0) << image << " track " << track << copied.out;
        const std::string file = copied.exit_code == 0 ? read_file(wave) : "";
        std::remove(wave.c_str());
        return file.size() > 44 ? file.substr(44) : "";
    }

    std::vector<std::string> copies(const std::string& image, int tracks) {
        std::vector<std::string> result;
        for (int t = 1; t <= tracks; ++t) {
            result.push_back(copy_track(image, t));
        }
        return result;
    }

    // The CHD lists as the sheet does and copies as the sheet and chdman's extraction do.
    void expect_same_disc(const std::string& sheet, const std::string& chd, int tracks) {
        const ChildResult from_sheet = run({sheet, "t"});
        const ChildResult from_chd = run({chd, "t"});
        EXPECT_EQ(from_chd.exit_code, 0) << from_chd.out;
        EXPECT_EQ(from_chd.err, "");
        EXPECT_EQ(from_chd.out, from_sheet.out) << chd;
        const std::vector<std::string> expected = copies(sheet, tracks);
        const std::vector<std::string> extracted = copies(extract(chd, "back"), tracks);
        const std::vector<std::string> got = copies(chd, tracks);
        for (int t = 0; t < tracks; ++t) {
            EXPECT_FALSE(expected[static_cast<std::size_t>(t)].empty());
            EXPECT_TRUE(got[static_cast<std::size_t>(t)] == expected[static_cast<std::size_t>(t)])
                << chd << " track " << t + 1;
            EXPECT_TRUE(got[static_cast<std::size_t>(t)] == extracted[static_cast<std::size_t>(t)])
                << chd << " track " << t + 1;
        }
    }

    std::string directory;
};

const std::vector<std::string> kAudio = {"audio:300", "audio:450", "audio:225"};

TEST_F(ChdImage, ListsAndCopiesAsTheSheetItWasMadeFrom) {
    const ChdCase cases[] = {
        {"none", "", {}},
        {"cdzl", "", {"--index0", "30"}},
        {"cdlz", "", {"--pregap", "75"}},
        {"cdfl", "", {"--split", "--index0", "30"}},
        // One frame a hunk, and hunks of 64 KiB and more, whose codec head
        // gives the sectors' length in 3 bytes.
        {"cdzl", "2448", {}},
        {"cdlz", "97920", {"--index0", "30"}},
        {"cdzl", "97920", {}},
        {"cdfl", "97920", {"--pregap", "75"}},
        {"cdzl,cdlz,cdfl", "", {}},
        // A header may list a generic codec among the CD ones.
        {"cdzl,zlib", "", {}},
        {"cdlz,huff,flac,cdfl", "", {}},
    };
    for (const ChdCase& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + c.hunk_bytes);
        const std::string sheet = make_disc(directory, "disc", kAudio, c.disc_options);
        make_chd(sheet, "disc.chd", c.codec, c.hunk_bytes);
        expect_same_disc(sheet, "disc.chd", 3);
    }
}

TEST_F(ChdImage, ReadsHunksOfEachGenericCodec) {
    // Each codec over whole hunks of frames, sub-channel and all; chdman's
    // table of hunks by codec shows it used. Its FLAC block is a hunk's
    // samples halved down to 2048 at most: 612 for a hunk of one frame,
    // 1224 for 8, 1071 for 7 (4284 halved twice, where 2352 would stop at
    // 2142), 1530 for 40.
    const struct {
        const char* codec;
        const char* name; // in chdman info's table
        const char* hunk_bytes;
        std::vector<std::string> disc_options;
    } cases[] = {
        {"zlib", "Deflate", "", {"--index0", "30"}},
        {"lzma", "LZMA", "", {"--pregap", "75"}},
        {"lzma", "LZMA", "97920", {}},
        {"huff", "Huffman", "", {}},
        {"huff", "Huffman", "2448", {"--index0", "30"}},
        {"flac", "FLAC", "", {"--split", "--index0", "30"}},
        {"flac", "FLAC", "2448", {}},
        {"flac", "FLAC", "17136", {}},
        {"flac", "FLAC", "97920", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + c.hunk_bytes);
        const std::string sheet = make_disc(directory, "disc", kAudio, c.disc_options);
        make_chd(sheet, "disc.chd", c.codec, c.hunk_bytes);
        EXPECT_GT(hunks_by_codec("disc.chd", c.name), 0);
        expect_same_disc(sheet, "disc.chd", 3);
    }
}

TEST_F(ChdImage, ReadsFlacHunksOfEitherByteOrder) {
    // chdman's FLAC codec takes a hunk's bytes as big-endian samples ("B"
    // first) or little-endian ("L"), whichever packs smaller. A CHD keeps
    // audio big-endian, so a tone written byte-swapped in the BIN is smooth
    // only as little-endian samples there.
    std::string tone;
    for (int i = 0; i < 400 * 588; ++i) {
        const auto sample =
            static_cast<std::uint16_t>(std::lround(8000 * std::sin(i * 2 * std::numbers::pi * 441 / 44100)));
        tone += {static_cast<char>(sample & 0xff), static_cast<char>(sample >> 8), static_cast<char>(sample & 0xff),
                 static_cast<char>(sample >> 8)};
    }
    std::string swapped = tone;
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) {
        std::swap(swapped[i], swapped[i + 1]);
    }
    for (const auto& [bytes, order] : {std::pair{tone, 'B'}, std::pair{swapped, 'L'}}) {
        SCOPED_TRACE(order);
        write_file(directory + "/tone.bin", bytes);
        write_file(directory + "/tone.cue", "FILE \"tone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        make_chd("tone.cue", "tone.chd", "flac", "");
        // The map's head gives the first stored hunk's offset: hunk 0's.
        const std::string chd = read_file(directory + "/tone.chd");
        const std::size_t map = big_endian_at(chd, 40, 8);
        EXPECT_EQ(chd[big_endian_at(chd, map + 4, 6)], order);
        expect_same_disc("tone.cue", "tone.chd", 1);
    }
}

TEST_F(ChdImage, LaysPregapsStoredOrNotAndPostgaps) {
    // Track 2's pregap lies in no file; track 3's INDEX 00 part is stored,
    // and a postgap follows it: chdman keeps "PREGAP:75 PGTYPE:MODE1",
    // "PREGAP:30 PGTYPE:VAUDIO" and "POSTGAP:10".
    make_disc(directory, "disc", {"audio:300"});
    write_file(directory + "/gaps.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                        "  TRACK 02 AUDIO\n    PREGAP 00:01:00\n    INDEX 01 00:01:00\n"
                                        "  TRACK 03 AUDIO\n    INDEX 00 00:02:00\n    INDEX 01 00:02:30\n"
                                        "    POSTGAP 00:00:10\n");
    make_chd("gaps.cue", "gaps.chd", "cdlz", "");
    // Track 1: 75 frames and track 2's 75 of silence; track 2: 75 and
    // track 3's stored 30; track 3: 120 and 10 of postgap.
    const ChildResult listed = run({"gaps.chd", "t"});
    EXPECT_EQ(listed.out, kBanner + kHeader +
                              "01     CDDA  NO       0        150      00:02\n"
                              "02     CDDA  NO       150      105      00:01\n"
                              "03     CDDA  NO       255      130      00:01\n");
    expect_same_disc("gaps.cue", "gaps.chd", 3);
}

TEST_F(ChdImage, ReadsARawDataTrackFirst) {
    // The generator's data sectors carry no ECC that chdman's CD codecs
    // could leave out and rebuild, so every codec keeps them whole.
    const std::string sheet = make_disc(directory, "mixed", {"mode1:300", "audio:450"});
    for (const char* codec : {"none", "cdlz", "cdzl"}) {
        SCOPED_TRACE(codec);
        make_chd(sheet, "mixed.chd", codec, "");
        expect_same_disc(sheet, "mixed.chd", 2);
    }
}

TEST_F(ChdImage, CopiesCookedDataTracksAsTheSheetDoes) {
    // A MODE1/2048 or MODE2/2336 track is a CHD MODE1 or MODE2 track that
    // keeps only those bytes a frame; its copy is the raw sectors the sheet's
    // copy builds from the same bytes, in each codec; the audio after it reads.
    make_disc(directory, "audio", {"audio:300"});
    write_file(directory + "/data.iso", varied_bytes(100 * 2048, 7));
    const std::string xa = varied_bytes(50 * 2336, 8);
    write_file(directory + "/xa.bin", xa);
    // The MODE2 track's 2336 bytes are all of each raw sector after its
    // header: only the sync and header are added.
    std::string xa_raw;
    for (std::size_t s = 0; s < 50; ++s) {
        xa_raw += reference_sector(static_cast<std::int32_t>(100 + s), ReferenceForm::formless, "",
                                   xa.substr(s * 2336, 2336));
    }
    write_file(directory + "/mixed.cue", "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
                                         "FILE \"xa.bin\" BINARY\n  TRACK 02 MODE2/2336\n    INDEX 01 00:00:00\n"
                                         "FILE \"audio.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n");
    for (const std::string codec : {"none", "cdlz", "cdzl", "cdfl"}) {
        make_chd("mixed.cue", "mixed.chd", codec, "");
        const ChildResult listed = run({"mixed.chd", "t"});
        EXPECT_EQ(listed.out, kBanner + kHeader +
                                  "01     DATA  NO       0        100      00:01\n"
                                  "02     DATA  NO       100      50       00:00\n"
                                  "03     CDDA  NO       150      300      00:04\n")
            << codec;
        for (const int t : {1, 2, 3}) {
            EXPECT_TRUE(copy_track("mixed.chd", t) == copy_track("mixed.cue", t)) << codec << " track " << t;
        }
        EXPECT_TRUE(copy_track("mixed.chd", 2) == xa_raw) << codec;
    }
}

TEST_F(ChdImage, PutsBackTheSyncAndParityItLeftOut) {
    // Raw mode 1 sectors whose parity is right: chdman leaves out their sync
    // and parity in cdlz and cdzl hunks and marks them, and they must come
    // back as they were. (chdman 0.251 writes a map that it cannot read
    // itself for a disc of a few hunks, so the track is not tiny.)
    std::string sectors;
    for (std::int32_t s = 0; s < 300; ++s) {
        sectors += reference_sector(s, ReferenceForm::mode1, "", varied_bytes(2048, static_cast<unsigned>(s)));
    }
    write_file(directory + "/data.bin", sectors);
    write_file(directory + "/data.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    for (const std::string codec : {"cdlz", "cdzl"}) {
        make_chd("data.cue", "data.chd", codec, "");
        EXPECT_TRUE(copy_track("data.chd", 1) == sectors) << codec;
    }
}

TEST_F(ChdImage, RefusesDamagedAndUnsupportedFiles) {
    const std::string sheet = make_disc(directory, "disc", kAudio);
    make_chd(sheet, "good.chd", "cdzl", "");
    const std::string good = read_file(directory + "/good.chd");
    const std::size_t map = big_endian_at(good, 40, 8);
    const std::size_t meta = big_endian_at(good, 48, 8);
    const std::size_t coded = big_endian_at(good, map, 4);
    const std::size_t frames = good.find("FRAMES:300 ");
    const struct {
        std::string bytes;
        std::string reason;
    } cases[] = {
        {patched(good, 0, "X"), "not a CHD file"},
        {good.substr(0, 100), "damaged CHD header"},
        {patched(good, 12, std::string("\0\0\0\4", 4)), "CHD version 4 is not read, only version 5"},
        {patched(good, 8, std::string("\0\0\0\x7d", 4)), "damaged CHD header"},
        {patched(good, 12, std::string("\0\0\0\6", 4)), "CHD version 6 is not read, only version 5"},
        {patched(good, 20, "avhu"), "CHD codec avhu is not supported"},
        {patched(good, 104, "\x01"), "the CHD needs its parent CHD"},
        // 2,000,000 frames (4,896,000,000 bytes): more than 255 minutes of disc hold.
        {patched(good, 32, std::string("\0\0\0\x01\x23\xd3\x08\0", 8)), "damaged CHD header"},
        // Hunks of 1000 bytes hold no whole frames.
        {patched(good, 56, std::string("\0\0\x03\xe8", 4)), "damaged CHD header"},
        // A bit of the coded map changed: its Huffman codes broken, or near
        // its end a hunk's length or CRC, which the map's own CRC catches.
        {patched(good, map + 20, std::string(1, static_cast<char>(good[map + 20] ^ 0x10))), "damaged CHD map"},
        {patched(good, map + 16 + coded - 3, std::string(1, static_cast<char>(good[map + 16 + coded - 3] ^ 0x04))),
         "damaged CHD map"},
        {good.substr(0, map + 20), "damaged CHD map"},
        {patched(good, meta + 16 + 13, "AUDIX"), "track 1 of type AUDIX is not read"},
        {patched(good, meta + 16 + 6, "9"), "track 9 out of order in the CHD metadata"},
        // 900 frames for track 1 leave tracks 2 and 3 no room in the 980 stored.
        {patched(good, frames, "FRAMES:900 "), "track 2 ends past the CHD's data"},
    };
    for (const auto& c : cases) {
        write_file(directory + "/x.chd", c.bytes);
        const ChildResult result = run({"x.chd", "t"});
        EXPECT_EQ(result.out, kBanner + "Drive x.chd is invalid.\nx.chd: " + c.reason + "\n") << c.reason;
        EXPECT_EQ(result.exit_code, 3) << c.reason;
    }
}

TEST_F(ChdImage, ReadsHunksThatRepeatEarlierOnes) {
    // 96 sectors of noise (12 hunks of 8 frames), the same again, then
    // silence: chdman stores the repeats as references to earlier hunks, one
    // after another, and the silent hunks as repeats of one.
    std::mt19937 noise(7);
    std::string noisy(96 * 2352, '\0');
    for (char& byte : noisy) {
        byte = static_cast<char>(noise());
    }
    write_file(directory + "/twice.bin", noisy + noisy + std::string(96 * 2352, '\0'));
    write_file(directory + "/twice.cue", "FILE \"twice.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    make_chd("twice.cue", "twice.chd", "cdzl", "");
    expect_same_disc("twice.cue", "twice.chd", 1);
}

TEST_F(ChdImage, ReadsTheTrackMetadataOfOlderFiles) {
    // Older chdman wrote CHTR entries: the same text, of which only TRACK,
    // TYPE, SUBTYPE and FRAMES count. A disc without gaps reads the same.
    const std::string sheet = make_disc(directory, "disc", kAudio);
    make_chd(sheet, "new.chd", "cdzl", "");
    std::string older = read_file(directory + "/new.chd");
    for (std::size_t at = older.find("CHT2"); at != std::string::npos; at = older.find("CHT2", at)) {
        older.replace(at, 4, "CHTR");
    }
    write_file(directory + "/old.chd", older);
    expect_same_disc(sheet, "old.chd", 3);
}

TEST_F(ChdImage, AHunkThatFailsItsCrcIsAReadError) {
    // Noise does not compress: deflate stores it as it is, so a changed
    // byte decodes to other samples, which the hunk's CRC alone catches.
    std::mt19937 noise(19);
    std::string samples(300 * 2352, '\0');
    for (char& byte : samples) {
        byte = static_cast<char>(noise());
    }
    write_file(directory + "/noise.bin", samples);
    write_file(directory + "/noise.cue", "FILE \"noise.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                         "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
    make_chd("noise.cue", "good.chd", "cdzl", "");
    const std::string good = read_file(directory + "/good.chd");
    // The first hunk's data follows the header and the metadata.
    write_file(directory + "/bad.chd", patched(good, 2000, std::string(1, static_cast<char>(good[2000] ^ 0x01))));
    const ChildResult copied = run({"bad.chd", "g", "1"});
    EXPECT_NE(copied.out.find("sys23: IOCD_READ_LONG error\nhunk 0 of the CHD fails its CRC\n"), std::string::npos)
        << copied.out;
    EXPECT_EQ(copied.exit_code, 1);
    // The other track's hunks still read.
    EXPECT_TRUE(copy_track("bad.chd", 2) == copy_track("noise.cue", 2));
}

} // namespace
