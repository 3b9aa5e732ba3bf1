// CUE sheets of albums kept as FLAC or WavPack, read by the real program:
// listed and copied as the disc they came from, byte for byte against the
// formats' own decoders; unsuitable files refused with the reason, damaged
// ones failing the copy.
#include "tests/disc_images.h"
#include "tests/pattern_bytes.h"
#include "tests/reference_decoder.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <cstdio>
#include <fstream>

namespace {

const std::vector<std::string> kTracks = {"audio:300:dcp", "audio:450", "audio:225"};
const std::string kListing =
    listing_of({"01     CDDA  YES      0        300      00:04", "02     CDDA  NO       300      450      00:06",
                "03     CDDA  NO       750      225      00:03"});

class LosslessImage : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        directory = make_temp_directory();
    }

    ChildResult run(const std::vector<std::string>& arguments) {
        return run_korvex_program(arguments, directory);
    }

    std::string extension() const {
        return std::string(GetParam()) == "--flac" ? ".flac" : ".wv";
    }

    // Lists the sheet, then copies each track and compares it with the disc's pattern.
    void expect_disc(const std::string& sheet, const std::string& listing,
                     const std::vector<std::pair<std::int32_t, std::int32_t>>& tracks) {
        const ChildResult listed = run({sheet, "t"});
        EXPECT_EQ(listed.out, kBanner + listing) << sheet;
        EXPECT_EQ(listed.err, "");
        for (std::size_t t = 1; t <= tracks.size(); ++t) {
            const ChildResult copied = run({sheet, "g", std::to_string(t)});
            ASSERT_EQ(copied.exit_code, 0) << copied.out;
            const std::string copy = read_file(directory + "/Track" + std::to_string(t) + ".Wav");
            const auto [first, end] = tracks[t - 1];
            EXPECT_TRUE(copy.substr(44) == pattern_bytes(first, end - first)) << sheet << " track " << t;
            std::remove((directory + "/Track" + std::to_string(t) + ".Wav").c_str());
        }
    }

    std::string directory;
};

INSTANTIATE_TEST_SUITE_P(Codecs, LosslessImage, ::testing::Values("--flac", "--wavpack"),
                         [](const auto& codec) { return std::string(codec.param).substr(2); });

const std::vector<std::pair<std::int32_t, std::int32_t>> kCopies = {{0, 300}, {300, 750}, {750, 975}};

TEST_P(LosslessImage, ReadsOneFileForTheDiscOrOneATrack) {
    make_disc(directory, "album", kTracks, {GetParam()});
    expect_disc("album.cue", kListing, kCopies);
    make_disc(directory, "tracks", kTracks, {GetParam(), "--split", "--index0", "30"});
    expect_disc("tracks.cue", kListing, kCopies);
}

// The copy's samples are what the format's own decoder gives for that range.
TEST_P(LosslessImage, CopiesWhatTheReferenceDecoderGives) {
    make_disc(directory, "album", {"audio:40", "audio:37"}, {GetParam(), "--noise"});
    const std::string path = directory + "/album" + extension();
    if (!missing_reference(path).empty()) {
        GTEST_SKIP() << missing_reference(path) << " is not installed";
    }
    ASSERT_EQ(run({"album.cue", "g", "2"}).exit_code, 0);
    EXPECT_TRUE(read_file(directory + "/Track2.Wav").substr(44) == reference_samples(path, 40 * 588, 77 * 588));
}

// One file a track with each pregap at the end of the file before it.
TEST_P(LosslessImage, ReadsPregapsAppendedToThePreviousFile) {
    make_disc(directory, "first", {"audio:300"}, {GetParam()});
    make_disc(directory, "second", {"audio:150"}, {GetParam()});
    write_file(directory + "/appended.cue", "FILE \"first" + extension() +
                                                "\" WAVE\n  TRACK 01 AUDIO\n"
                                                "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:03:45\n"
                                                "FILE \"second" +
                                                extension() + "\" WAVE\n    INDEX 01 00:00:00\n");
    const ChildResult listed = run({"appended.cue", "t"});
    EXPECT_EQ(listed.out, kBanner + listing_of({"01     CDDA  NO       0        300      00:04",
                                                "02     CDDA  NO       300      150      00:02"}));
    ASSERT_EQ(run({"appended.cue", "g", "2"}).exit_code, 0);
    // The second file's own pattern starts again at 0.
    EXPECT_TRUE(read_file(directory + "/Track2.Wav").substr(44) == pattern_bytes(0, 150));
}

// A tagger's ID3v2 tag at the head of the file (here 100 bytes after its
// 10-byte header, the size as 7-bit bytes 0 0 0 100) is passed over.
TEST_P(LosslessImage, ReadsAFileBehindAnId3Tag) {
    make_disc(directory, "album", kTracks, {GetParam()});
    const std::string path = directory + "/album" + extension();
    write_file(path, std::string("ID3\x03\x00\x00\x00\x00\x00\x64", 10) + std::string(100, 'x') + read_file(path));
    expect_disc("album.cue", kListing, kCopies);
}

// A damaged or cut-short file fails the copy with the read's status, never
// with silence or other samples.
TEST_P(LosslessImage, ADamagedFileFailsTheCopy) {
    make_disc(directory, "album", {"audio:500"}, {GetParam(), "--noise"});
    const std::string path = directory + "/album" + extension();
    const std::string whole = read_file(path);
    std::string damaged = whole;
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 4; ++i) {
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    }
    std::vector<std::string> contents = {damaged};
    if (extension() == ".wv") {
        contents.push_back(whole.substr(0, whole.size() * 3 / 4)); // a FLAC file cut short is refused at the open
    }
    for (const std::string& content : contents) {
        write_file(path, content);
        const ChildResult copied = run({"album.cue", "g", "1"});
        EXPECT_NE(
            copied.out.find("sys23: IOCD_READ_LONG error\nalbum" + extension() + ": damaged or cut short at sample "),
            std::string::npos)
            << copied.out;
        EXPECT_EQ(copied.exit_code, 1);
        EXPECT_EQ(copied.err, "");
        std::remove((directory + "/Track1.Wav").c_str());
    }
}

TEST(LosslessImages, AMismatchedMd5FailsTheCopyOfTheWholeFile) {
    const std::string directory = make_temp_directory();
    make_disc(directory, "album", {"audio:100"}, {"--flac"});
    std::string content = read_file(directory + "/album.flac");
    content[26] = static_cast<char>(content[26] ^ 0x01); // the last byte of STREAMINFO's MD5 signature
    write_file(directory + "/album.flac", content);
    const ChildResult copied = run_korvex_program({"album.cue", "g", "1"}, directory);
    EXPECT_NE(copied.out.find("sys23: IOCD_READ_LONG error"), std::string::npos) << copied.out;
    EXPECT_EQ(copied.exit_code, 1);
}

TEST(LosslessImages, RefusesWhatNoCdHoldsAndSaysWhy) {
    const std::string directory = make_temp_directory();
    struct Case {
        std::vector<std::string> options;
        std::string file;
        std::string reason;
    };
    const Case cases[] = {
        {{"--flac", "--bits", "24"}, "odd.flac", "\"odd.flac\" is 24-bit, a CD holds 16"},
        {{"--flac", "--rate", "96000"}, "odd.flac", "\"odd.flac\" is 96000 Hz, a CD holds 44100"},
        {{"--wavpack", "--channels", "1"}, "odd.wv", "\"odd.wv\" is mono, a CD holds 2 channels"},
        {{"--flac", "--no-length"}, "odd.flac", "\"odd.flac\" gives no length"},
    };
    for (const Case& c : cases) {
        make_disc(directory, "odd", {"audio:20"}, c.options);
        const ChildResult result = run_korvex_program({"odd.cue", "t"}, directory);
        EXPECT_EQ(result.out, kBanner + "error 11 opening drive odd.cue\nodd.cue:1: " + c.reason + "\n");
        EXPECT_EQ(result.exit_code, 3);
        std::remove((directory + "/" + c.file).c_str());
    }
}

// STREAMINFO's total samples: the low 36 bits of its bytes 10 to 17, which
// follow "fLaC" and the block's 4-byte header; here below 2^32, bytes 22 to 25
// of the file, big-endian.
std::string with_claimed_samples(std::string flac, std::uint32_t samples) {
    for (int i = 0; i < 4; ++i) {
        flac[static_cast<std::size_t>(22 + i)] = static_cast<char>(samples >> (24 - 8 * i));
    }
    return flac;
}

// A FLAC file whose frames hold other than the samples it claims is refused
// at the open, not by a failed copy of the sector that is not there.
TEST(LosslessImages, RefusesAFlacFileWhoseFramesHoldOtherThanItClaims) {
    const std::string directory = make_temp_directory();
    make_disc(directory, "odd", {"audio:20"}, {"--flac"}); // 20 sectors: 11760 samples
    const std::string whole = read_file(directory + "/odd.flac");
    const struct {
        std::uint32_t claimed;
        const char* reason;
    } cases[] = {
        {12348, "\"odd.flac\" claims 12348 samples, its frames hold 11760"}, // 21 sectors
        {11172, "\"odd.flac\" claims 11172 samples, its frames hold 11760"}, // 19 sectors
        {11761, "\"odd.flac\" claims 11761 samples, its frames hold 11760"},
    };
    for (const auto& c : cases) {
        write_file(directory + "/odd.flac", with_claimed_samples(whole, c.claimed));
        const ChildResult result = run_korvex_program({"odd.cue", "t"}, directory);
        EXPECT_EQ(result.out, kBanner + "error 11 opening drive odd.cue\nodd.cue:1: " + c.reason + "\n");
        EXPECT_EQ(result.exit_code, 3);
    }
    // The last frame's CRC (the file's last two bytes) failing: the whole
    // frames hold 2 x 4096 samples.
    std::string damaged = whole;
    damaged.back() = static_cast<char>(damaged.back() ^ 0x01);
    write_file(directory + "/odd.flac", damaged);
    EXPECT_EQ(
        run_korvex_program({"odd.cue", "t"}, directory).out,
        kBanner +
            "error 11 opening drive odd.cue\nodd.cue:1: \"odd.flac\" claims 11760 samples, its frames hold 8192\n");
    // Cut short: 20 sectors claimed, the frames (of 4096 samples) that are
    // left hold fewer.
    write_file(directory + "/odd.flac", whole.substr(0, whole.size() * 3 / 4));
    const ChildResult cut = run_korvex_program({"odd.cue", "t"}, directory);
    const std::string refusal = "odd.cue:1: \"odd.flac\" claims 11760 samples, its frames hold ";
    ASSERT_NE(cut.out.find(refusal), std::string::npos) << cut.out;
    const long held = std::stol(cut.out.substr(cut.out.find(refusal) + refusal.size()));
    EXPECT_TRUE(held == 4096 || held == 8192) << held;
    EXPECT_EQ(cut.exit_code, 3);
    // Noise, whose frames are large: cut in its last frame but one, the last
    // bytes as long as the largest frame hold no whole frame. 100 sectors
    // are 58800 samples, the frames that are left 13 x 4096 = 53248 (as
    // `flac -d -F` decodes of the cut file).
    make_disc(directory, "noise", {"audio:100"}, {"--flac", "--noise"});
    const std::string noise = read_file(directory + "/noise.flac");
    write_file(directory + "/noise.flac", noise.substr(0, noise.size() * 93 / 100));
    EXPECT_EQ(run_korvex_program({"noise.cue", "t"}, directory).out,
              kBanner +
                  "error 11 opening drive noise.cue\nnoise.cue:1: \"noise.flac\" claims 58800 samples, its frames "
                  "hold 53248\n");
}

// A hybrid WavPack file is lossless only with its correction file beside it.
TEST(LosslessImages, ReadsAHybridWavpackFileWithItsCorrectionFileOnly) {
    const std::string directory = make_temp_directory();
    make_disc(directory, "hybrid", {"audio:100"}, {"--wavpack", "--hybrid"});
    const ChildResult copied = run_korvex_program({"hybrid.cue", "g", "1"}, directory);
    ASSERT_EQ(copied.exit_code, 0) << copied.out;
    EXPECT_TRUE(read_file(directory + "/Track1.Wav").substr(44) == pattern_bytes(0, 100));
    // The correction file is held with the image.
    const int held = lock_file(directory + "/hybrid.wvc");
    ASSERT_GE(held, 0);
    EXPECT_EQ(run_korvex_program({"hybrid.cue", "t"}, directory).exit_code, 3);
    release_lock(held);
    ASSERT_EQ(std::remove((directory + "/hybrid.wvc").c_str()), 0);
    const ChildResult alone = run_korvex_program({"hybrid.cue", "t"}, directory);
    EXPECT_EQ(alone.out, kBanner + "error 11 opening drive hybrid.cue\nhybrid.cue:1: \"hybrid.wv\" is hybrid "
                                   "WavPack without its correction file\n");
}

} // namespace
