// CUE sheets of the shapes users have them, read by the real program.
#include "tests/disc_images.h"
#include "tests/pattern_bytes.h"
#include "tests/wave_check.h"
#include "tools/sectors/wave_header_bytes.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Three audio tracks of 300, 450 and 225 sectors, the first copy-permitted.
const std::vector<std::string> kTracks = {"audio:300:dcp", "audio:450", "audio:225:pre"};

const std::string kListing =
    listing_of({"01     CDDA  YES      0        300      00:04", "02     CDDA  NO       300      450      00:06",
                "03     CDDA  NO       750      225      00:03"});

// What the pattern puts at disc sectors [first, end), as a copy holds it.
std::string pattern(std::int32_t first, std::int32_t end) {
    return pattern_bytes(first, end - first);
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
    write_file(directory + "/album.cue", sheet);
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
    write_file(directory + "/post.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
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
    // The generator's WAV files behind PREGAPs hold their track alone, and say so.
    make_disc(directory, "gaps", kTracks, {"--wav", "--pregap", "75"});
    EXPECT_EQ(wave_problem(read_file(directory + "/gaps-02.wav"), pattern(375, 825)), "");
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
    // A lone BIN that ends in the middle of a sector has it completed with silence.
    write_file(directory + "/ragged.bin", pattern(0, 3) + pattern(3, 4).substr(0, 100));
    expect_disc("ragged.bin", listing_of({"01     CDDA  NO       0        4        00:00"}),
                {pattern(0, 3) + pattern(3, 4).substr(0, 100) + std::string(2352 - 100, '\0')});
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

std::string wave_header(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint32_t data_bytes) {
    std::uint8_t header[kWaveHeaderBytes];
    fill_wave_header(header, channels, rate, bits, data_bytes);
    return std::string(reinterpret_cast<const char*>(header), sizeof header);
}

// Each refusal: the first line as for any drive, with its status 3, then the
// line of the sheet and what is wrong there.
TEST_F(CueImage, RefusesWhatItCannotReadAndSaysWhy) {
    write_file(directory + "/song.flac", "fLaC" + std::string(2352 * 4, '\x11'));
    write_file(directory + "/song.mp3", "ID3\x04" + std::string(2352 * 4, '\x22'));
    write_file(directory + "/frames.mp3", "\xFF\xFB\x90\x64" + std::string(2352 * 4, '\x33'));
    write_file(directory + "/mono.wav", wave_header(1, 44100, 16, 2352 * 2) + std::string(2352 * 2, '\0'));
    write_file(directory + "/fast.wav", wave_header(2, 48000, 16, 2352 * 2) + std::string(2352 * 2, '\0'));
    write_file(directory + "/wide.wav", wave_header(2, 44100, 24, 2352 * 2) + std::string(2352 * 2, '\0'));
    write_file(directory + "/ragged.bin", std::string(2352 * 3 + 100, '\0'));
    ASSERT_TRUE(make_fifo(directory + "/pipe.bin"));
    ASSERT_TRUE(std::filesystem::create_directory(directory + "/folder.bin"));
    make_disc(directory, "good", {"audio:10"});
    const std::string file = "FILE \"good.bin\" BINARY\n";
    const std::string track1 = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    const std::string invalid = "Drive x.cue is invalid.\n";
    const std::string bad_format = "error 11 opening drive x.cue\n";
    const std::vector<RefusedSheet> cases = {
        {"FILE \"song.flac\" WAVE\n" + track1, bad_format, "x.cue:1: \"song.flac\" is a damaged FLAC file"},
        {"FILE \"song.mp3\" MP3\n" + track1, bad_format,
         "x.cue:1: \"song.mp3\" is MP3 audio, which korvex does not read"},
        {"FILE \"frames.mp3\" BINARY\n" + track1, bad_format,
         "x.cue:1: \"frames.mp3\" is MP3 audio, which korvex does not read"},
        {"FILE \"mono.wav\" WAVE\n" + track1, bad_format, "x.cue:1: \"mono.wav\" is mono, a CD holds 2 channels"},
        {"FILE \"fast.wav\" WAVE\n" + track1, bad_format, "x.cue:1: \"fast.wav\" is 48000 Hz, a CD holds 44100"},
        {"FILE \"wide.wav\" WAVE\n" + track1, bad_format, "x.cue:1: \"wide.wav\" is 24-bit, a CD holds 16"},
        {"FILE \"good.bin\" WAVE\n" + track1, bad_format, "x.cue:1: \"good.bin\" is no WAVE file"},
        {"FILE \"pipe.bin\" BINARY\n" + track1, invalid, "x.cue:1: \"pipe.bin\" is no regular file"},
        {"FILE \"folder.bin\" BINARY\n" + track1, invalid, "x.cue:1: \"folder.bin\" is no regular file"},
        {"FILE \"missing.bin\" BINARY\n" + track1, invalid, "x.cue:1: no file \"missing.bin\" beside the sheet"},
        {"FILE \"ragged.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n", invalid,
         "x.cue:2: \"ragged.bin\" ends in the middle of a sector of TRACK 01"},
        {"", invalid, "x.cue: names no TRACK"},
        {"REM only a remark\n" + file, invalid, "x.cue: names no TRACK"},
        {file + "  TRACK 01 AUDIO\n", invalid, "x.cue:2: TRACK 01 has no INDEX 01"},
        {file + track1 + "  TRACK 02 AUDIO\n    INDEX 00 00:00:05\n  TRACK 03 AUDIO\n    INDEX 01 00:00:08\n", invalid,
         "x.cue:4: TRACK 02 has no INDEX 01"},
        {file + "  TRACK 01 AUDIO\n    INDEX 01 00:00:20\n", invalid,
         "x.cue:3: an INDEX after the end of \"good.bin\""},
        {file + "  TRACK 01 AUDIO\n    INDEX 01 00:00:05\n  TRACK 02 AUDIO\n    INDEX 01 00:00:02\n", invalid,
         "x.cue:5: INDEX 01 is not after the INDEX before it in the file"},
        {file + "  TRACK 01 AUDIO\n    INDEX 01 00:00:-1\n", invalid,
         "x.cue:3: bad time \"00:00:-1\": mm:ss:ff with ss below 60 and ff below 75"},
        {file + "  TRACK 01 AUDIO\n    INDEX 01 00:60:00\n", invalid,
         "x.cue:3: bad time \"00:60:00\": mm:ss:ff with ss below 60 and ff below 75"},
        {file + "  TRACK 01 AUDIO\n    INDEX 01 bogus\n", invalid,
         "x.cue:3: bad time \"bogus\": mm:ss:ff with ss below 60 and ff below 75"},
        {file + "  TRACK 01 AUDIO\n  " + std::string(1, '\0') + "INDEX 01 00:00:00\n", invalid,
         "x.cue:3: a NUL byte in the line"},
        {file + track1 + "  TRACK 01 AUDIO\n    INDEX 01 00:00:05\n", invalid,
         "x.cue:4: TRACK 01 after TRACK 01: track numbers rise from one track to the next"},
        {file + "  TRACK 99 AUDIO\n    INDEX 01 00:00:00\n  TRACK 100 AUDIO\n    INDEX 01 00:00:05\n", invalid,
         "x.cue:4: TRACK 100: a disc holds at most 99 tracks"},
        {file + "  TRACK 00 AUDIO\n", invalid, "x.cue:2: TRACK 00: track numbers run from 01 to 99"},
        {file + "  TRACK 01 MODE9/2352\n", invalid, "x.cue:2: unknown track mode \"MODE9/2352\""},
        {"FILE \"good.bin\" OGG\n" + track1, invalid, "x.cue:1: unknown FILE type \"OGG\""},
        {file + track1 + "    FLAGS DCP XYZ\n", invalid, "x.cue:4: unknown flag \"XYZ\""},
        {file + track1 + "    INDX 02 00:00:05\n", invalid, "x.cue:4: unknown keyword \"INDX\""},
        {"\x01\x02\x03 junk\n", invalid, "x.cue:1: unknown keyword \"\x01\x02\x03\""},
        {"  INDEX 01 00:00:00\n", invalid, "x.cue:1: INDEX before any TRACK"},
        {"REM SESSION 01\n" + file + track1 + "REM SESSION 03\n", invalid,
         "x.cue:5: REM SESSION 03 where session 02 comes"},
        {"REM SESSION 02\n" + file + track1, invalid, "x.cue:1: REM SESSION 02 where session 01 comes"},
        {file + "  TRACK 01 AUDIO\n    INDEX 00 00:00:05\n    INDEX 01 00:00:02\n", invalid,
         "x.cue:4: INDEX 01 is not after the INDEX before it in the file"},
        // 2^32 sectors of postgap after the last track.
        {file + track1 + "  POSTGAP 954437:10:46\n", invalid, "x.cue:4: the disc grows longer than a disc can be"},
        {file + track1 + "  TRACK 02 AUDIO\n  PREGAP 954437:10:46\n    INDEX 01 00:00:05\n", invalid,
         "x.cue:5: the disc grows longer than a disc can be"},
        // A REM of the session layout has its numbers checked.
        {"REM LEAD-OUT 00:60:00\n" + file + track1, invalid,
         "x.cue:1: bad time \"00:60:00\": mm:ss:ff with ss below 60 and ff below 75"},
    };
    expect_refused_sheets(directory, "x.cue", cases);
    // A sheet that is not there.
    const ChildResult missing = run({"albun.cue", "t"});
    EXPECT_EQ(missing.out, kBanner + "Drive albun.cue is invalid.\nalbun.cue: no such file\n");
    EXPECT_EQ(missing.exit_code, 3);
}

// The grammar's other refusals, each at its line, also where lines end in
// CR LF or CR alone.
TEST_F(CueImage, RefusesEachMisreadLineAtItsLine) {
    make_disc(directory, "good", {"audio:10"});
    write_file(directory + "/w.wav", wave_header(2, 44100, 16, 2352 * 2) + std::string(2352 * 2, '\0'));
    const std::string file = "FILE \"good.bin\" BINARY\n";
    const std::string track1 = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    const std::string invalid = "Drive x.cue is invalid.\n";
    const std::vector<RefusedSheet> cases = {
        {"FILE \"good.bin\"\n", invalid, "x.cue:1: FILE needs a name and a type"},
        {"FILE \"good.bin\" BINARY extra\n", invalid, "x.cue:1: FILE needs a name and a type"},
        {"FILE \"\" BINARY\n", invalid, "x.cue:1: FILE with an empty name"},
        {"  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n", invalid, "x.cue:2: INDEX before any FILE"},
        {"PREGAP 00:00:01\n", invalid, "x.cue:1: PREGAP before any TRACK"},
        {"postgap 00:00:01\n", invalid, "x.cue:1: POSTGAP before any TRACK"},
        {"FLAGS DCP\n", invalid, "x.cue:1: FLAGS before any TRACK"},
        {file + "  TRACK 01\n", invalid, "x.cue:2: TRACK needs a number and a mode"},
        {file + "  TRACK 1x AUDIO\n", invalid, "x.cue:2: TRACK needs a number and a mode"},
        {file + "  TRACK 01 AUDIO\n    INDEX 02 00:00:00\n", invalid,
         "x.cue:3: INDEX 02 in TRACK 01: a track's indexes start at 00 or 01"},
        {file + track1 + "    INDEX 03 00:00:05\n", invalid, "x.cue:4: INDEX 03 in TRACK 01 after INDEX 01"},
        {file + "  TRACK 01 AUDIO\n    INDEX 100 00:00:00\n", invalid,
         "x.cue:3: INDEX needs a number from 00 to 99 and a time"},
        {file + "  TRACK 01 AUDIO\n    INDEX 01\n", invalid, "x.cue:3: INDEX needs a number from 00 to 99 and a time"},
        {file + track1 + "  PREGAP\n", invalid, "x.cue:4: bad time: mm:ss:ff with ss below 60 and ff below 75"},
        {file + "  TRACK 01 AUDIO\n    INDEX 01 00:00:75\n", invalid,
         "x.cue:3: bad time \"00:00:75\": mm:ss:ff with ss below 60 and ff below 75"},
        {"FILE \"w.wav\" WAVE\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n", invalid,
         "x.cue:2: TRACK 01 MODE1/2048 in \"w.wav\", which holds audio"},
        {"FILE \"good.bin\" AIFF\n" + track1, "error 11 opening drive x.cue\n",
         "x.cue:1: \"good.bin\" is no AIFF file"},
        {file + file + track1, invalid, "x.cue:1: FILE \"good.bin\" holds no INDEX"},
        // A data track with a file of its own is no uncopied one to read over.
        {file + track1 + "  TRACK 02 MODE1/2352\n" + file, invalid, "x.cue:4: TRACK 02 has no INDEX 01"},
        {std::string("\xFF\xFE"
                     "F\0\0\0",
                     6),
         invalid, "x.cue: a NUL character in the sheet"},
        {"FILE \"good.bin\" BINARY\r\n\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n  BOGUS\r\n", invalid,
         "x.cue:5: unknown keyword \"BOGUS\""},
        {"FILE \"good.bin\" BINARY\r\r  TRACK 01 AUDIO\r    INDEX 01 00:00:00\r  BOGUS\r", invalid,
         "x.cue:5: unknown keyword \"BOGUS\""},
        {"FILE \"good.bin\" BINARY\n\r  TRACK 01 AUDIO\r\n  BOGUS\n", invalid, "x.cue:4: unknown keyword \"BOGUS\""},
        {std::string("FILE \"good.bin\" BINARY\r  TRACK 01 AUDIO\r\n\r\0", 43), invalid,
         "x.cue:4: a NUL byte in the line"},
        {std::string("FILE \"good.bin\" BINARY\r\0", 24), invalid, "x.cue:2: a NUL byte in the line"},
    };
    expect_refused_sheets(directory, "x.cue", cases);
}

// Indexes 01 to 99 in one track; a sheet of 1 MiB, and not a byte more; the
// longest disc, and not a sector more.
TEST_F(CueImage, TakesTheMostASheetCanHoldAndNoMore) {
    make_disc(directory, "long", {"audio:100"});
    std::string sheet = "FILE \"long.bin\" BINARY\n  TRACK 01 AUDIO\n";
    for (int index = 1; index <= 99; ++index) {
        // At sector index - 1: 00:01:01 is sector 76.
        sheet += "    INDEX " + std::to_string(index) + " 00:0" + std::to_string((index - 1) / 75) + ":" +
                 std::to_string((index - 1) % 75) + "\n";
    }
    write_file(directory + "/x.cue", sheet);
    EXPECT_EQ(run({"x.cue", "t"}).out, kBanner + listing_of({"01     CDDA  NO       0        100      00:01"}));

    const std::string small = "FILE \"long.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    const std::string remark = "REM " + std::string((1 << 20) - small.size() - 5, 'x') + "\n";
    write_file(directory + "/x.cue", small + remark);
    EXPECT_EQ(read_file(directory + "/x.cue").size(), 1u << 20);
    EXPECT_EQ(run({"x.cue", "t"}).out, kBanner + listing_of({"01     CDDA  NO       0        100      00:01"}));
    write_file(directory + "/x.cue", small + "R" + remark);
    EXPECT_EQ(run({"x.cue", "t"}).out, kBanner + "Drive x.cue is invalid.\nx.cue: is no sheet: larger than 1 MiB\n");

    // 100 sectors and a postgap of 1147250 (254:56:50): 1147350 in all.
    write_file(directory + "/x.cue", small + "  POSTGAP 254:56:50\n");
    EXPECT_EQ(run({"x.cue", "t"}).out, kBanner + listing_of({"01     CDDA  NO       0        1147350  254:58"}));
    write_file(directory + "/x.cue", small + "  POSTGAP 254:56:51\n");
    EXPECT_EQ(run({"x.cue", "t"}).out,
              kBanner + "Drive x.cue is invalid.\nx.cue:4: the disc grows longer than a disc can be\n");
}

// A name that matches two files but for case finds neither; the one that
// matches exactly is taken. A Windows path is looked for in its folders
// under the sheet's before its last part beside the sheet.
TEST_F(CueImage, FindsTheFileANameMeans) {
    make_disc(directory, "disc", {"audio:30"});
    ASSERT_TRUE(std::filesystem::create_directory(directory + "/rips"));
    const std::string other(30 * 2352, '\x55');
    write_file(directory + "/Twin.bin", read_file(directory + "/disc.bin"));
    write_file(directory + "/TWIN.bin", other);
    write_file(directory + "/rips/pick.bin", read_file(directory + "/disc.bin"));
    write_file(directory + "/pick.bin", other);
    const std::string track = "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    write_file(directory + "/x.cue", "FILE \"twin.bin" + track);
    const ChildResult twice = run({"x.cue", "t"});
    EXPECT_EQ(twice.out, kBanner + "Drive x.cue is invalid.\nx.cue:1: no file \"twin.bin\" beside the sheet\n");
    const std::vector<std::string> listing = {"01     CDDA  NO       0        30       00:00"};
    for (const std::string name : {"Twin.bin", "C:\\rips\\pick.bin"}) {
        write_file(directory + "/x.cue", "FILE \"" + name + track);
        expect_disc("x.cue", listing_of(listing), {read_file(directory + "/disc.bin")});
    }
    // The folders are taken as written; only the last part beside the sheet
    // is matched in any case.
    write_file(directory + "/x.cue", "FILE \"\\rips\\PICK.BIN" + track);
    expect_disc("x.cue", listing_of(listing), {other});
}

// Bytes [first, end) of sectors of a file, as a file of its own.
void cut_sectors(const std::string& from, std::int32_t first, std::int32_t end, const std::string& to) {
    write_file(to, read_file(from).substr(static_cast<std::size_t>(first) * 2352,
                                          static_cast<std::size_t>(end - first) * 2352));
}

std::string swapped_pairs(std::string bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::swap(bytes[i], bytes[i + 1]);
    }
    return bytes;
}

// One file a track, each track's pregap at the end of the file before it:
// INDEX 00 in one file, INDEX 01 at the start of the next.
TEST_F(CueImage, ReadsPregapsAppendedToThePreviousFile) {
    make_disc(directory, "disc", {"audio:300", "audio:450"});
    cut_sectors(directory + "/disc.bin", 0, 300, directory + "/a.bin");
    cut_sectors(directory + "/disc.bin", 300, 750, directory + "/b.bin");
    write_file(directory + "/appended.cue", "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                            "  TRACK 02 AUDIO\n    INDEX 00 00:03:45\n"
                                            "FILE \"b.bin\" BINARY\n    INDEX 01 00:00:00\n");
    expect_disc(
        "appended.cue",
        listing_of({"01     CDDA  NO       0        300      00:04", "02     CDDA  NO       300      450      00:06"}),
        {pattern(0, 300), pattern(300, 750)});
}

// A hidden track before track 1 in a file of its own lies before track 1's
// start, as on the disc.
TEST_F(CueImage, ReadsAHiddenFirstTrackInAFileOfItsOwn) {
    make_disc(directory, "disc", {"audio:100", "audio:300", "audio:200"});
    cut_sectors(directory + "/disc.bin", 0, 100, directory + "/00 - hidden.bin");
    cut_sectors(directory + "/disc.bin", 100, 400, directory + "/01.bin");
    cut_sectors(directory + "/disc.bin", 400, 600, directory + "/02.bin");
    write_file(directory + "/hidden.cue",
               "FILE \"00 - hidden.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n"
               "FILE \"01.bin\" BINARY\n    INDEX 01 00:00:00\nFILE \"02.bin\" BINARY\n  TRACK 02 AUDIO\n"
               "    INDEX 01 00:00:00\n");
    expect_disc(
        "hidden.cue",
        listing_of({"01     CDDA  NO       100      300      00:04", "02     CDDA  NO       400      200      00:02"}),
        {pattern(100, 400), pattern(400, 600)});
}

// Where PREGAP and INDEX 00 both stand, the silence comes first, then the
// file's INDEX 00 part.
TEST_F(CueImage, PutsAPregapBeforeTheIndexZeroPart) {
    make_disc(directory, "disc", {"audio:300", "audio:450"});
    write_file(directory + "/both.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                        "  TRACK 02 AUDIO\n    PREGAP 00:01:00\n    INDEX 00 00:03:45\n"
                                        "    INDEX 01 00:04:00\n");
    expect_disc(
        "both.cue",
        listing_of({"01     CDDA  NO       0        375      00:05", "02     CDDA  NO       375      450      00:06"}),
        {pattern(0, 270) + std::string(75 * 2352, '\0') + pattern(270, 300), pattern(300, 750)});
}

// Keywords in any case, CR LF line ends, a byte-order mark, track numbers
// as written, a name written on Windows, an unquoted name with blanks, a
// title with a stray quote.
TEST_F(CueImage, ReadsSheetsAsOtherProgramsWriteThem) {
    make_disc(directory, "disc", {"audio:300", "audio:450"});
    ASSERT_EQ(std::rename((directory + "/disc.bin").c_str(), (directory + "/Caf\xC3\xA9 disc.bin").c_str()), 0);
    write_file(
        directory + "/lower.cue",
        "\xEF\xBB\xBFrem GENRE Rock\r\nperformer \"Someone\"\r\ntitle \"The 12\" Mix\r\nsongwriter \"Left open\r\nfile "
        "\"C:\\Rips\\Caf\xC3\xA9 disc.bin\" binary\r\n"
        "  track 04 audio\r\n    flags dcp\r\n    index 01 00:00:00\r\n  Track 05 Audio\r\n"
        "    Index 01 00:04:00\r\n");
    const std::string listing =
        listing_of({"04     CDDA  YES      0        300      00:04", "05     CDDA  NO       300      450      00:06"});
    const ChildResult listed = run({"lower.cue", "t"});
    EXPECT_EQ(listed.out, kBanner + listing);
    // The same sheet in UTF-16, and with an unquoted name.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("FILE Caf\xE9 disc.bin BINARY\nTRACK 04 AUDIO\nFLAGS DCP\nINDEX 01 00:00:00\n"
                                    "TRACK 05 AUDIO\nINDEX 01 00:04:00\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    write_file(directory + "/wide.cue", utf16);
    const ChildResult wide = run({"wide.cue", "t"});
    EXPECT_EQ(wide.out, kBanner + listing);
    const ChildResult copied = run({"wide.cue", "g", "5"});
    ASSERT_EQ(copied.exit_code, 0) << copied.out;
    EXPECT_TRUE(read_file(directory + "/Track5.Wav").substr(44) == pattern(300, 750));
}

// A name that differs from the file's only in case, written on a system that
// ignores case, and a WAV whose writer streamed it and left its sizes unknown.
TEST_F(CueImage, FindsFilesAsCarelessWritersNameThem) {
    make_disc(directory, "disc", {"audio:30"});
    std::string wave = "RIFF\xFF\xFF\xFF\xFFWAVEfmt ";
    wave += std::string("\x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0", 20);
    wave += "data\xFF\xFF\xFF\xFF" + read_file(directory + "/disc.bin");
    write_file(directory + "/Streamed.wav", wave);
    // The type a careless writer gives does not matter where the content says more.
    for (const auto& [name, type] : {std::pair{"DISC.BIN", "BINARY"}, std::pair{"d:\\rips\\streamed.WAV", "WAVE"},
                                     std::pair{"streamed.wav", "WAV"}}) {
        write_file(directory + "/case.cue",
                   std::string("FILE \"") + name + "\" " + type + "\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        expect_disc("case.cue", listing_of({"01     CDDA  NO       0        30       00:00"}), {pattern(0, 30)});
    }
}

// CD+G sectors carry 96 bytes of sub-channel data after their audio in the
// file: the copy holds the audio alone.
TEST_F(CueImage, ReadsTheAudioOfCdgSectors) {
    std::string cdg;
    for (std::int32_t sector = 0; sector < 5; ++sector) {
        cdg += pattern(sector, sector + 1) + std::string(96, '\xEE');
    }
    write_file(directory + "/karaoke.bin", cdg);
    write_file(directory + "/karaoke.cue", "FILE \"karaoke.bin\" BINARY\n  TRACK 01 CDG\n    INDEX 01 00:00:00\n"
                                           "  TRACK 02 CDG\n    INDEX 01 00:00:02\n");
    expect_disc(
        "karaoke.cue",
        listing_of({"01     CDDA  NO       0        2        00:00", "02     CDDA  NO       2        3        00:00"}),
        {pattern(0, 2), pattern(2, 5)});
}

// A file the sheet names twice, here under two spellings, is one file held
// once: the image's own lock on it does not shut it out.
TEST_F(CueImage, OpensAFileNamedTwiceOnce) {
    make_disc(directory, "disc", {"audio:30"});
    write_file(directory + "/twice.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                         "FILE \"./disc.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    expect_disc(
        "twice.cue",
        listing_of({"01     CDDA  NO       0        30       00:00", "02     CDDA  NO       30       30       00:00"}),
        {pattern(0, 30), pattern(0, 30)});
}

// Big-endian sources come out as the little-endian samples a drive
// delivers: a MOTOROLA BIN and an AIFF file hold the same pattern swapped.
TEST_F(CueImage, SwapsBigEndianSources) {
    make_disc(directory, "disc", {"audio:30"});
    const std::string big = swapped_pairs(read_file(directory + "/disc.bin"));
    write_file(directory + "/big.bin", big);
    std::string aiff = "FORM....AIFFCOMM";
    aiff += std::string("\0\0\0\x12\0\x02", 6);                               // size 18, 2 channels
    aiff += std::string("\0\0\x44\xE8", 4);                                   // 17640 sample frames
    aiff += std::string("\0\x10\x40\x0E\xAC\x44\0\0\0\0\0\0", 12);            // 16-bit, 44100 Hz
    aiff += "SSND" + std::string("\0\x01\x13\xA8\0\0\0\0\0\0\0\0", 12) + big; // size 70568
    write_file(directory + "/big.aiff", aiff);
    for (const std::string file : {"FILE \"big.bin\" MOTOROLA\n", "FILE \"big.aiff\" AIFF\n"}) {
        write_file(directory + "/big.cue", file + "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        // Sample 1 of sector 0 is 1 in the left channel's low word: bytes 01 00.
        expect_disc("big.cue", listing_of({"01     CDDA  NO       0        30       00:00"}), {pattern(0, 30)});
    }
}

// WAVE_FORMAT_EXTENSIBLE with the PCM sub-format, its data behind a LIST chunk.
TEST_F(CueImage, ReadsAnExtensibleWaveWithOtherChunks) {
    const std::string samples = pattern(0, 4);
    std::string wave = "RIFF....WAVEfmt ";
    wave += std::string("\x28\0\0\0\xFE\xFF\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0", 20);
    wave += std::string("\x16\0\x10\0\x03\0\0\0", 8); // extension: 22 bytes, 16 valid bits, front left and right
    wave += std::string("\x01\0\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 16);
    wave += std::string("LIST\x05\0\0\0abcde\0", 14); // odd size, padded
    wave += std::string("data\xC0\x24\0\0", 8) + samples;
    write_file(directory + "/ext.wav", wave);
    write_file(directory + "/ext.cue", "FILE \"ext.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    expect_disc("ext.cue", listing_of({"01     CDDA  NO       0        4        00:00"}), {samples});
}

// A ripper's placeholder for a data track it did not copy is read over; a raw
// audio file's last part sector is completed with silence.
TEST_F(CueImage, ReadsOverAnUncopiedDataTrackAndPadsARawFile) {
    make_disc(directory, "disc", {"audio:30"});
    write_file(directory + "/ragged.bin", read_file(directory + "/disc.bin").substr(0, 29 * 2352 + 1000));
    write_file(directory + "/enhanced.cue", "FILE \"ragged.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                            "  TRACK 02 MODE1/2352\n");
    expect_disc("enhanced.cue", listing_of({"01     CDDA  NO       0        30       00:00"}),
                {pattern(0, 29) + pattern(29, 30).substr(0, 1000) + std::string(2352 - 1000, '\0')});
}

// REM SESSION starts a session 11400 sectors after the first one's end, or as
// REM LEAD-OUT and REM LEAD-IN say; the track before it ends at its session's
// lead-out.
TEST_F(CueImage, LaysOutTheGapBetweenSessions) {
    make_disc(directory, "audio", {"audio:300"});
    make_disc(directory, "data", {"mode1:100"});
    write_file(directory + "/sessions.cue",
               "REM SESSION 01\nFILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
               "REM SESSION 02\nFILE \"data.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n");
    expect_disc(
        "sessions.cue",
        listing_of({"01     CDDA  NO       0        300      00:04", "02     DATA  NO       11700    100      00:01"}),
        {pattern(0, 300), read_file(directory + "/data.bin")});
    write_file(directory + "/sessions.cue",
               "REM SESSION 01\nFILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
               "REM LEAD-OUT 00:01:00\nREM SESSION 02\nREM LEAD-IN 00:00:10\nFILE \"data.bin\" BINARY\n"
               "  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n");
    // 300 + 75 of lead-out + 10 of lead-in + 150 of pregap.
    expect_disc(
        "sessions.cue",
        listing_of({"01     CDDA  NO       0        300      00:04", "02     DATA  NO       535      100      00:01"}),
        {pattern(0, 300), read_file(directory + "/data.bin")});
    // Remarks that only begin like the layout's forms are comments: the gap
    // keeps its 11400 sectors.
    write_file(directory + "/sessions.cue",
               "REM LEAD-IN written by hand\nREM SESSION one\nREM SESSION\nREM SESSION 01 of 02\n"
               "REM SESSION 01\nFILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
               "REM LEAD-OUT 00:01:00 or so\nREM LEAD-OUT\nREM SESSION 02\nREM LEAD-IN 00:00:10 00:00:10\n"
               "REM lead-in: none\nFILE \"data.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n");
    expect_disc(
        "sessions.cue",
        listing_of({"01     CDDA  NO       0        300      00:04", "02     DATA  NO       11700    100      00:01"}),
        {pattern(0, 300), read_file(directory + "/data.bin")});
}

TEST_F(CueImage, PadsTheLastSectorOfAWaveFile) {
    const std::string samples(2352 * 2 + 1000, '\x5a');
    write_file(directory + "/short.wav",
               wave_header(2, 44100, 16, static_cast<std::uint32_t>(samples.size())) + samples);
    write_file(directory + "/x.cue", "FILE \"short.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    expect_disc("x.cue", listing_of({"01     CDDA  NO       0        3        00:00"}),
                {samples + std::string(2352 - 1000, '\0')});
}

// With too few descriptors for the files of a sheet the open fails as the
// system says, not as an invalid drive.
TEST_F(CueImage, RunsOutOfDescriptorsAsTooManyOpenFiles) {
    make_disc(directory, "disc", std::vector<std::string>(20, "audio:10"), {"--split"});
    const ChildResult result =
        run_program({"/bin/sh", "-c", std::string("ulimit -n 12 && exec ") + KORVEX_BINARY + " disc.cue t"}, directory);
    EXPECT_EQ(result.out.rfind(kBanner + "error 4 opening drive disc.cue\n", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("\" cannot be opened: too many open files\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.exit_code, 3);
}

} // namespace
