// The whole-disc copy by the real program from generated images, and its
// Disc.cue read back by korvex and by cuetools.
#include "tests/disc_images.h"
#include "tests/image_directory.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kCueConvert = "/usr/bin/cueconvert";
constexpr const char* kCuePrint = "/usr/bin/cueprint";

class WholeDiscProgram : public ImageDirectory {
protected:
    // Copies the disc of these tracks with "a" and checks the run ended well.
    void copy_whole(const std::vector<std::string>& tracks, const std::string& written) {
        make_disc(directory, "disc", tracks);
        const ChildResult result = run({"disc.cue", "a"});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.err, "");
        ASSERT_GE(result.out.size(), written.size());
        EXPECT_EQ(result.out.substr(result.out.size() - written.size()), written);
    }

    std::string sheet() const {
        return directory + "/Disc.cue";
    }

    std::string wave(int track) const {
        return read_file(directory + "/Track" + std::to_string(track) + ".Wav");
    }
};

TEST_F(WholeDiscProgram, CopiesEveryAudioTrackAndTheSheetReadsBackAsTheDisc) {
    copy_whole({"audio:225:dcp", "audio:330:pre:4ch", "mode1:195"}, "Disc.cue written for 2 tracks.\n");
    // FreeDB ID: starts at sectors 150, 375 and 705 with the pregap, 2, 5 and 9
    // seconds (0x10); the lead-out at 900, 12 - 2 = 10 seconds; 3 tracks.
    EXPECT_EQ(read_file(sheet()), "REM DISCID 10000A03\r\n"
                                  "REM COMMENT \"korvex 0.95\"\r\n"
                                  "FILE \"Track1.Wav\" WAVE\r\n"
                                  "  TRACK 01 AUDIO\r\n"
                                  "    FLAGS DCP\r\n"
                                  "    INDEX 01 00:00:00\r\n"
                                  "FILE \"Track2.Wav\" WAVE\r\n"
                                  "  TRACK 02 AUDIO\r\n"
                                  "    FLAGS PRE 4CH\r\n"
                                  "    INDEX 01 00:00:00\r\n");
    EXPECT_FALSE(std::filesystem::exists(directory + "/Track3.Wav")) << "the data track is not copied";

    // The same audio tracks with the same starts and lengths as disc.cue lists.
    const ChildResult listed = run({"Disc.cue", "t"});
    EXPECT_EQ(listed.out, kBanner + listing_of({"01     CDDA  YES      0        225      00:03",
                                                "02     CDDA  NO       225      330      00:04"}));
    EXPECT_EQ(listed.exit_code, 0);

    // Each track copied from the sheet, in a folder of its own, gives the
    // copy's bytes.
    const std::string again = make_temp_directory();
    for (int track = 1; track <= 2; ++track) {
        const std::string first = wave(track);
        ASSERT_GT(first.size(), 44u);
        EXPECT_EQ(copied_track(again, sheet(), track), first.substr(44)) << "track " << track;
    }
}

// Disc.log of an image: the image's name, the time in ISO 8601 with its
// offset, the options, each track's CRC as zlib has it of the WAV's data
// (an image is read once under v: its test CRC is the same), and last the
// SHA-256 of the bytes before that line as sha256sum has it.
TEST_F(WholeDiscProgram, TheLogNamesTheImageAndEndsWithTheChecksumOfItsBytes) {
    make_disc(directory, "disc", {"audio:225:dcp", "audio:330", "mode1:195"});
    const ChildResult again = run({"disc.cue", "A", "v", "o", "-3"});
    ASSERT_EQ(again.exit_code, 0) << again.out;
    const std::string log = read_file(directory + "/Disc.log");
    const std::regex head("korvex 0\\.95\n"
                          "Date [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}\n"
                          "Source disc\\.cue\n"
                          "Read offset -3\n"
                          "Options A v o -3\n\n"
                          "Track  Data[^]*");
    EXPECT_TRUE(std::regex_match(log, head)) << log;
    for (int track = 1; track <= 2; ++track) {
        const std::string data = wave(track).substr(44);
        const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        char line[96];
        std::snprintf(line, sizeof line, "Track %d: Track%d.Wav, %d sectors\n  Copy CRC %08lX\n  Test CRC %08lX\n",
                      track, track, track == 1 ? 225 : 330, crc, crc);
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    }
    const std::size_t last = log.rfind('\n', log.size() - 2) + 1;
    write_file(directory + "/before", log.substr(0, last));
    const ChildResult sum = run_program({"/usr/bin/sha256sum", "before"}, directory);
    ASSERT_EQ(sum.exit_code, 0);
    EXPECT_EQ(log.substr(last), "Log checksum SHA-256 " + sum.out.substr(0, 64) + "\n");
    EXPECT_EQ(log.substr(last - 26, 26), "\nSummary: 2 tracks copied\n") << log;
}

TEST_F(WholeDiscProgram, AfterADataTrackTheLengthsStayAndTheSheetStartsAtZero) {
    copy_whole({"mode1:300", "audio:225", "audio:150:dcp"}, "Disc.cue written for 2 tracks.\n");
    const ChildResult listed = run({"Disc.cue", "t"});
    // On the disc tracks 2 and 3 start at 300 and 525.
    EXPECT_EQ(listed.out, kBanner + listing_of({"02     CDDA  NO       0        225      00:03",
                                                "03     CDDA  YES      225      150      00:02"}));
    const std::string again = make_temp_directory();
    EXPECT_EQ(copied_track(again, sheet(), 3), wave(3).substr(44));
}

// The codes of a CloneCD image go into Disc.cue: [Disc] CATALOG and each
// [TRACK n] ISRC, written CC-OOO-YY-NNNNN or as its 12 characters; zeros
// are none.
TEST_F(WholeDiscProgram, TheCodesOfACloneCdImageGoIntoTheSheet) {
    const std::string ccd = make_disc(directory, "clone", {"audio:225", "audio:150", "audio:75"}, {"--ccd"});
    std::string text = read_file(ccd);
    for (const auto& [section, line] :
         std::vector<std::pair<std::string, std::string>>{{"[Disc]\r\n", "CATALOG=0724354526329\r\n"},
                                                          {"[TRACK 1]\r\n", "ISRC=GB-AYE-67-00012\r\n"},
                                                          {"[TRACK 2]\r\n", "ISRC=000000000000\r\n"},
                                                          {"[TRACK 3]\r\n", "ISRC=USRC17607839\r\n"}}) {
        const std::size_t at = text.find(section);
        ASSERT_NE(at, std::string::npos) << section;
        text.insert(at + section.size(), line);
    }
    write_file(ccd, text);
    const ChildResult result = run({"clone.ccd", "a"});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    // FreeDB ID: starts 150, 375, 525 (2, 5, 7 seconds: 0x0E), the lead-out at
    // 600 (8 seconds, 6 after the first), 3 tracks.
    EXPECT_EQ(read_file(sheet()), "REM DISCID 0E000603\r\n"
                                  "REM COMMENT \"korvex 0.95\"\r\n"
                                  "CATALOG 0724354526329\r\n"
                                  "FILE \"Track1.Wav\" WAVE\r\n"
                                  "  TRACK 01 AUDIO\r\n"
                                  "    ISRC GBAYE6700012\r\n"
                                  "    INDEX 01 00:00:00\r\n"
                                  "FILE \"Track2.Wav\" WAVE\r\n"
                                  "  TRACK 02 AUDIO\r\n"
                                  "    INDEX 01 00:00:00\r\n"
                                  "FILE \"Track3.Wav\" WAVE\r\n"
                                  "  TRACK 03 AUDIO\r\n"
                                  "    ISRC USRC17607839\r\n"
                                  "    INDEX 01 00:00:00\r\n");
}

// Audio, data, audio: the sheet of the copies names TRACK 01 and TRACK 03,
// and lists as those two, with the disc's numbers, as cueprint reads two
// tracks in it; each copies back to the same bytes.
TEST_F(WholeDiscProgram, TheSheetOfADiscWithADataTrackBetweenListsAndCopiesBack) {
    copy_whole({"audio:225:dcp", "mode1:300", "audio:150"}, "Disc.cue written for 2 tracks.\n");
    // FreeDB ID: starts 150, 375, 675 (2, 5, 9 seconds: 0x10), the lead-out at
    // 825 (11 seconds, 9 after the first), 3 tracks.
    EXPECT_EQ(read_file(sheet()), "REM DISCID 10000903\r\n"
                                  "REM COMMENT \"korvex 0.95\"\r\n"
                                  "FILE \"Track1.Wav\" WAVE\r\n"
                                  "  TRACK 01 AUDIO\r\n"
                                  "    FLAGS DCP\r\n"
                                  "    INDEX 01 00:00:00\r\n"
                                  "FILE \"Track3.Wav\" WAVE\r\n"
                                  "  TRACK 03 AUDIO\r\n"
                                  "    INDEX 01 00:00:00\r\n");
    const ChildResult listed = run({"Disc.cue", "t"});
    EXPECT_EQ(listed.out, kBanner + listing_of({"01     CDDA  YES      0        225      00:03",
                                                "03     CDDA  NO       225      150      00:02"}));
    EXPECT_EQ(listed.exit_code, 0);
    const std::string again = make_temp_directory();
    for (const int track : {1, 3}) {
        const std::string first = wave(track);
        ASSERT_GT(first.size(), 44u);
        EXPECT_EQ(copied_track(again, sheet(), track), first.substr(44)) << "track " << track;
    }
    if (tool_installed(kCuePrint)) {
        const ChildResult printed = run_program({kCuePrint, "-d", "%N\\n", "-t", "", "Disc.cue"}, directory);
        EXPECT_EQ(printed.out.substr(0, 2), "2\n") << printed.err;
    }
}

// The copies of an "a" run are the files of the sheet it wrote: from that
// sheet, neither a track's WAV nor the sheet itself is written again.
TEST_F(WholeDiscProgram, FromItsSheetNoCopyIsWrittenOverItself) {
    copy_whole({"audio:225:dcp", "audio:330"}, "Disc.cue written for 2 tracks.\n");
    const std::string track = wave(2);
    const std::string written = read_file(sheet());
    struct Case {
        std::vector<std::string> arguments;
        std::string name;
    };
    const Case cases[] = {{{"Disc.cue", "g", "2"}, "Track2.Wav"}, {{"Disc.cue", "a"}, "Disc.cue"}};
    for (const Case& c : cases) {
        const ChildResult result = run(c.arguments);
        EXPECT_EQ(result.out, kBanner + "Error: '" + c.name + "' is a file of the disc image.\n") << c.name;
        EXPECT_EQ(result.exit_code, 1) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
    }
    EXPECT_TRUE(wave(2) == track);
    EXPECT_EQ(read_file(sheet()), written);
}

TEST_F(WholeDiscProgram, CuetoolsReadTheSheet) {
    if (!tool_installed(kCueConvert) || !tool_installed(kCuePrint)) {
        GTEST_SKIP() << "cueconvert and cueprint (Debian cuetools) are not installed; scripts/install-deps installs "
                        "them";
    }
    copy_whole({"audio:225:dcp", "audio:330:pre:4ch", "mode1:195"}, "Disc.cue written for 2 tracks.\n");
    const ChildResult toc = run_program({kCueConvert, "-o", "toc", "Disc.cue"}, directory);
    EXPECT_EQ(toc.exit_code, 0) << toc.err;
    EXPECT_EQ(toc.out, "CD_DA\n"
                       "\n"
                       "TRACK AUDIO\n"
                       "COPY\n"
                       "FILE \"Track1.Wav\" 0\n"
                       "\n"
                       "TRACK AUDIO\n"
                       "PRE_EMPHASIS\n"
                       "FOUR_CHANNEL_AUDIO\n"
                       "FILE \"Track2.Wav\" 0\n");
    const ChildResult printed = run_program({kCuePrint, "Disc.cue"}, directory);
    EXPECT_EQ(printed.exit_code, 0) << printed.err;
    EXPECT_NE(printed.out.find("no. of tracks:\t2\n"), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("track number:\t2\n"), std::string::npos) << printed.out;
}

} // namespace
