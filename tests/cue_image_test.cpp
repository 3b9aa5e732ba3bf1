// CUE sheets of the shapes users have them, read by the real program.
#include "tests/disc_images.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Three audio tracks of 300, 450 and 225 sectors, the first copy-permitted.
const std::vector<std::string> kTracks = {"audio:300:dcp", "audio:450", "audio:225:pre"};

std::string listing_of(const std::vector<std::string>& rows) {
    std::string text = kHeader;
    for (const std::string& row : rows) {
        text += row + "\n";
    }
    return text;
}

const std::string kListing =
    listing_of({"01     CDDA  YES      0        300      00:04", "02     CDDA  NO       300      450      00:06",
                "03     CDDA  NO       750      225      00:03"});

// What the pattern puts at disc sectors [first, end), as a copy holds it.
std::string pattern(std::int32_t first, std::int32_t end) {
    std::string bytes(static_cast<std::size_t>(end - first) * 2352, '\0');
    for (std::int32_t sector = first; sector < end; ++sector) {
        for (std::uint32_t word = 0; word < 588; ++word) {
            const std::uint32_t value = static_cast<std::uint32_t>(sector) * 1024 + word;
            std::memcpy(bytes.data() + static_cast<std::size_t>(sector - first) * 2352 + word * 4, &value, 4);
        }
    }
    return bytes;
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class CueImage : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
    }

    ChildResult run(const std::vector<std::string>& arguments, const std::string& where = "") {
        return run_korvex_program(arguments, where.empty() ? directory : where);
    }

    // Lists the sheet, then copies each track and compares it with `expected`.
    void expect_disc(const std::string& sheet, const std::string& listing, const std::vector<std::string>& expected) {
        const ChildResult listed = run({sheet, "t"});
        EXPECT_EQ(listed.out, kBanner + listing) << sheet;
        EXPECT_EQ(listed.err, "");
        EXPECT_EQ(listed.exit_code, 0);
        for (std::size_t t = 1; t <= expected.size(); ++t) {
            const ChildResult copied = run({sheet, "g", std::to_string(t)});
            ASSERT_EQ(copied.exit_code, 0) << copied.out;
            const std::string file = read_file(directory + "/Track" + std::to_string(t) + ".Wav");
            ASSERT_EQ(file.size(), 44 + expected[t - 1].size()) << sheet << " track " << t;
            EXPECT_TRUE(file.substr(44) == expected[t - 1]) << sheet << " track " << t;
            std::remove((directory + "/Track" + std::to_string(t) + ".Wav").c_str());
        }
    }

    std::string directory;
};

const std::vector<std::string> kCopies = {pattern(0, 300), pattern(300, 750), pattern(750, 975)};

TEST_F(CueImage, ReadsTheFileTheSheetNames) {
    make_disc(directory, "data", kTracks);
    ASSERT_EQ(std::rename((directory + "/data.bin").c_str(), (directory + "/Album (Disc 1).bin").c_str()), 0);
    std::string sheet = read_file(directory + "/data.cue");
    sheet.replace(sheet.find("data.bin"), 8, "Album (Disc 1).bin");
    write_text(directory + "/album.cue", sheet);
    expect_disc("album.cue", kListing, kCopies);
}

TEST_F(CueImage, ReadsOneFilePerTrackWithPregapsInsideTheFiles) {
    make_disc(directory, "split", kTracks, {"--split", "--index0", "30"});
    expect_disc("split.cue", kListing, kCopies);
}

TEST_F(CueImage, PutsSilenceWherePregapsLieInNoFile) {
    make_disc(directory, "gaps", kTracks, {"--pregap", "75"});
    const std::string silence(75 * 2352, '\0');
    // The pattern counts disc sectors, so after each gap it goes on 75 further.
    expect_disc(
        "gaps.cue",
        listing_of({"01     CDDA  YES      0        375      00:05", "02     CDDA  NO       375      525      00:07",
                    "03     CDDA  NO       900      225      00:03"}),
        {pattern(0, 300) + silence, pattern(375, 825) + silence, pattern(900, 1125)});
}

TEST_F(CueImage, PutsSilenceForAPostgap) {
    make_disc(directory, "disc", {"audio:300", "audio:450"});
    write_text(directory + "/post.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                        "    POSTGAP 00:00:10\n  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n");
    const std::string silence(10 * 2352, '\0');
    // Track 2's sectors come from the file as written, behind the 10 that lie in none.
    expect_disc(
        "post.cue",
        listing_of({"01     CDDA  NO       0        310      00:04", "02     CDDA  NO       310      450      00:06"}),
        {pattern(0, 300) + silence, pattern(300, 750)});
}

TEST_F(CueImage, ReadsWaveFiles) {
    make_disc(directory, "waves", kTracks, {"--wav"});
    expect_disc("waves.cue", kListing, kCopies);
}

TEST_F(CueImage, OpensASheetInAnotherFolderFromElsewhere) {
    ASSERT_TRUE(std::filesystem::create_directory(directory + "/images"));
    make_disc(directory + "/images", "disc", kTracks, {"--split"});
    expect_disc("images/disc.cue", kListing, kCopies);
    expect_disc(directory + "/images/disc.cue", kListing, kCopies);
}

TEST_F(CueImage, OpensABinThroughTheSheetBesideItOrAsOneTrack) {
    make_disc(directory, "disc", kTracks);
    expect_disc("disc.bin", kListing, kCopies);

    ASSERT_EQ(std::rename((directory + "/disc.bin").c_str(), (directory + "/lone.bin").c_str()), 0);
    expect_disc("lone.bin", listing_of({"01     CDDA  NO       0        975      00:13"}), {pattern(0, 975)});
}

TEST_F(CueImage, TheLockCoversTheSheet) {
    make_disc(directory, "disc", kTracks);
    const int held = lock_file(directory + "/disc.cue");
    ASSERT_GE(held, 0);
    for (const std::string drive : {"disc.cue", "disc.bin"}) {
        const ChildResult result = run({drive, "t"});
        EXPECT_EQ(result.out, kBanner + "Drive " + drive + " is currently locked by another process.\n");
        EXPECT_EQ(result.exit_code, 3);
    }
    release_lock(held);
}

TEST_F(CueImage, ListsCookedDataTracksButCannotReadThemRaw) {
    make_disc(directory, "audio", {"audio:300"});
    write_text(directory + "/data.iso", std::string(100 * 2048, 'd'));
    write_text(directory + "/mixed.cue", "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                         "FILE \"data.iso\" BINARY\n  TRACK 02 MODE1/2048\n    INDEX 01 00:00:00\n");
    const ChildResult listed = run({"mixed.cue", "t"});
    EXPECT_EQ(listed.out, kBanner + listing_of({"01     CDDA  NO       0        300      00:04",
                                                "02     DATA  NO       300      100      00:01"}));
    const ChildResult copied = run({"mixed.cue", "g", "2"});
    EXPECT_NE(copied.out.find("\n\nError: Read 0 bytes.\n\nsys30: IOCD_READ_LONG error\n"), std::string::npos)
        << copied.out;
    EXPECT_EQ(copied.exit_code, 1);
}

std::string wave_header(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint32_t data_bytes) {
    std::string header = "RIFF....WAVEfmt ";
    auto put = [&header](std::uint32_t value, int bytes) {
        for (int b = 0; b < bytes; ++b) {
            header += static_cast<char>(value >> (8 * b));
        }
    };
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * bits / 8, 4);
    put(static_cast<std::uint32_t>(channels * bits / 8), 2);
    put(bits, 2);
    header += "data";
    put(data_bytes, 4);
    return header;
}

// Files that are no audio the program can read, and sheets that describe no
// disc: refused at the open, never read as audio, and no hang.
TEST_F(CueImage, RefusesWhatItCannotRead) {
    const std::string one_track = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    write_text(directory + "/song.flac", "fLaC" + std::string(2352 * 4, '\x11'));
    write_text(directory + "/song.mp3", "ID3\x04" + std::string(2352 * 4, '\x22'));
    write_text(directory + "/frames.mp3", "\xFF\xFB\x90\x64" + std::string(2352 * 4, '\x33'));
    write_text(directory + "/mono.wav", wave_header(1, 44100, 16, 2352 * 2) + std::string(2352 * 2, '\0'));
    write_text(directory + "/fast.wav", wave_header(2, 48000, 16, 2352 * 2) + std::string(2352 * 2, '\0'));
    write_text(directory + "/ragged.bin", std::string(2352 * 3 + 100, '\0'));
    ASSERT_TRUE(make_fifo(directory + "/pipe.bin"));
    ASSERT_TRUE(std::filesystem::create_directory(directory + "/folder.bin"));
    struct Case {
        std::string file;
        std::string line;
    };
    const Case cases[] = {
        {"song.flac", "error 11 opening drive x.cue\n"},  {"song.mp3", "error 11 opening drive x.cue\n"},
        {"frames.mp3", "error 11 opening drive x.cue\n"}, {"mono.wav", "error 11 opening drive x.cue\n"},
        {"fast.wav", "error 11 opening drive x.cue\n"},   {"ragged.bin", "error 11 opening drive x.cue\n"},
        {"pipe.bin", "Drive x.cue is invalid.\n"},        {"missing.bin", "Drive x.cue is invalid.\n"},
        {"folder.bin", "Drive x.cue is invalid.\n"},
    };
    for (const Case& c : cases) {
        write_text(directory + "/x.cue", "FILE \"" + c.file + "\" BINARY\n" + one_track);
        const ChildResult result = run({"x.cue", "t"});
        EXPECT_EQ(result.out, kBanner + c.line) << c.file;
        EXPECT_EQ(result.err, "") << c.file;
        EXPECT_EQ(result.exit_code, 3) << c.file;
    }
    make_disc(directory, "good", {"audio:10"});
    const std::string sheets[] = {
        "",
        "REM only a remark\n",
        "FILE \"good.bin\" BINARY\n",
        "FILE \"good.bin\" BINARY\n  TRACK 01 AUDIO\n",
        "FILE \"good.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:20\n", // past the file's end
        "FILE \"good.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:05\n  TRACK 02 AUDIO\n    INDEX 01 00:00:02\n",
        "FILE \"good.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 bogus\n",
        "\x01\x02\x03 junk\n",
    };
    for (const std::string& sheet : sheets) {
        write_text(directory + "/x.cue", sheet);
        const ChildResult result = run({"x.cue", "t"});
        EXPECT_EQ(result.out, kBanner + "Drive x.cue is invalid.\n") << sheet;
        EXPECT_EQ(result.err, "") << sheet;
        EXPECT_EQ(result.exit_code, 3) << sheet;
    }
}

TEST_F(CueImage, PadsTheLastSectorOfAWaveFile) {
    const std::string samples(2352 * 2 + 1000, '\x5a');
    write_text(directory + "/short.wav",
               wave_header(2, 44100, 16, static_cast<std::uint32_t>(samples.size())) + samples);
    write_text(directory + "/x.cue", "FILE \"short.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    expect_disc("x.cue", listing_of({"01     CDDA  NO       0        3        00:00"}),
                {samples + std::string(2352 - 1000, '\0')});
}

} // namespace
