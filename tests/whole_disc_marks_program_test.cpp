// `a` on images whose sheets give pauses, index marks, a hidden track and
// CD-TEXT: the Disc.cue it writes, what it lists and copies as, and what
// cuetools read from it.
#include "tests/disc_images.h"
#include "tests/image_directory.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kCuePrint = "/usr/bin/cueprint";
constexpr std::size_t kSectorBytes = 2352;

class WholeDiscMarks : public ImageDirectory {
protected:
    // Makes BASE.bin of these tracks (noise, so that no sector is silence)
    // and puts `sheet` in place of the generator's BASE.cue.
    void make_image(const std::string& base, const std::vector<std::string>& tracks, const std::string& sheet) {
        make_disc(directory, base, tracks, {"--noise"});
        std::ofstream(directory + "/" + base + ".cue") << sheet;
    }

    // Runs `a` on the sheet in `folder` and checks that it ended well.
    void copy_whole(const std::string& folder, const std::string& image, const std::string& written) {
        const ChildResult result = run_korvex_program({image, "a"}, folder);
        EXPECT_EQ(result.exit_code, 0) << result.out;
        EXPECT_EQ(result.err, "");
        ASSERT_GE(result.out.size(), written.size());
        EXPECT_EQ(result.out.substr(result.out.size() - written.size()), written);
    }

    std::string audio_of(const std::string& folder, int track) const {
        const std::string wave = read_file(folder + "/Track" + std::to_string(track) + ".Wav");
        return wave.size() < 44 ? "" : wave.substr(44);
    }

    // The BIN's bytes of file sectors [first, end).
    std::string bin_sectors(const std::string& base, std::size_t first, std::size_t end) const {
        return read_file(directory + "/" + base + ".bin").substr(first * kSectorBytes, (end - first) * kSectorBytes);
    }
};

// Sectors [0, 150) hold sound before track 1's INDEX 01; track 1 has an
// INDEX 02 at 300, track 2 a pause from 450 and an INDEX 02 at 675, with
// pre-emphasis; the disc and track 1 have CD-TEXT.
TEST_F(WholeDiscMarks, AHiddenTrackPausesAndIndexMarksOfAnImage) {
    make_image("d", {"audio:600", "audio:450"},
               "TITLE \"Marks\"\n"
               "PERFORMER \"The Band\"\n"
               "REM COMPOSER \"Ünal\"\n"
               "FILE \"d.bin\" BINARY\n"
               "  TRACK 01 AUDIO\n"
               "    TITLE \"Intro\"\n"
               "    PERFORMER \"Guest\"\n"
               "    INDEX 00 00:00:00\n"
               "    INDEX 01 00:02:00\n"
               "    INDEX 02 00:04:00\n"
               "  TRACK 02 AUDIO\n"
               "    FLAGS PRE\n"
               "    INDEX 00 00:06:00\n"
               "    INDEX 01 00:08:00\n"
               "    INDEX 02 00:09:00\n");
    copy_whole(directory, "d.cue", "Disc.cue written for 2 tracks.\n");
    // FreeDB ID: tracks at 150 and 600, 4 and 10 seconds with the 2 s lead-in
    // (digit sum 5), the lead-out at 1050, 16 - 4 = 12 seconds, 2 tracks.
    // Track 1's INDEX 02 is 150 sectors (2 s) into Track1.Wav, track 2's
    // pause 300 (4 s) into it; track 2's INDEX 02 75 sectors (1 s) into
    // Track2.Wav.
    const std::string expected = "REM DISCID 05000C02\r\n"
                                 "REM COMMENT \"korvex 0.95\"\r\n"
                                 "TITLE \"Marks\"\r\n"
                                 "PERFORMER \"The Band\"\r\n"
                                 "REM COMPOSER \"Ünal\"\r\n"
                                 "FILE \"Track0.Wav\" WAVE\r\n"
                                 "  TRACK 01 AUDIO\r\n"
                                 "    TITLE \"Intro\"\r\n"
                                 "    PERFORMER \"Guest\"\r\n"
                                 "    INDEX 00 00:00:00\r\n"
                                 "FILE \"Track1.Wav\" WAVE\r\n"
                                 "    INDEX 01 00:00:00\r\n"
                                 "    INDEX 02 00:02:00\r\n"
                                 "  TRACK 02 AUDIO\r\n"
                                 "    FLAGS PRE\r\n"
                                 "    INDEX 00 00:04:00\r\n"
                                 "FILE \"Track2.Wav\" WAVE\r\n"
                                 "    INDEX 01 00:00:00\r\n"
                                 "    INDEX 02 00:01:00\r\n";
    EXPECT_EQ(read_file(directory + "/Disc.cue"), expected);
    EXPECT_EQ(audio_of(directory, 0), bin_sectors("d", 0, 150));
    EXPECT_EQ(audio_of(directory, 1), bin_sectors("d", 150, 600));
    EXPECT_EQ(audio_of(directory, 2), bin_sectors("d", 600, 1050));

    // The sheet lists as the image does.
    const ChildResult original = run({"d.cue", "t"});
    const ChildResult listed = run({"Disc.cue", "t"});
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_EQ(listed.out, original.out);
    EXPECT_EQ(listed.out, kBanner + listing_of({"01     CDDA  NO       150      450      00:06",
                                                "02     CDDA  NO       600      450      00:06"}));

    // Copied from the sheet in another folder: the same sheet and files.
    const std::string again = make_temp_directory();
    copy_whole(again, directory + "/Disc.cue", "Disc.cue written for 2 tracks.\n");
    EXPECT_EQ(read_file(again + "/Disc.cue"), expected);
    for (int track = 0; track <= 2; ++track) {
        EXPECT_TRUE(audio_of(again, track) == audio_of(directory, track)) << "track " << track;
    }

    // The log tells each pause and mark from its track's start, and the text.
    const std::string log = read_file(directory + "/Disc.log");
    EXPECT_NE(log.find("\nPauses and index marks from the sub-channel of the copies' reads\n"
                       "CD-TEXT title: Marks\nCD-TEXT performer: The Band\nCD-TEXT composer: Ünal\n\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nTrack 1: Track1.Wav, 450 sectors\n  Pause 00:02:00\n  Index 02 00:02:00\n"
                       "  CD-TEXT title: Intro\n  CD-TEXT performer: Guest\n  Copy CRC "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nTrack 2: Track2.Wav, 450 sectors\n  Pause 00:02:00\n  Index 02 00:01:00\n  Copy CRC "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nTrack 0: Track0.Wav, 150 sectors\n  Copy CRC "), std::string::npos) << log;
    // AccurateRip has no sums for a hidden track: its entry gives the CRC alone.
    const std::string hidden = log.substr(log.find("\nTrack 0: "), log.find("\nTrack 1: ") - log.find("\nTrack 0: "));
    EXPECT_EQ(hidden.find("AccurateRip"), std::string::npos) << hidden;

    if (!tool_installed(kCuePrint)) {
        GTEST_SKIP() << "cueprint (Debian cuetools) is not installed; scripts/install-deps installs it";
    }
    const ChildResult printed =
        run_program({kCuePrint, "-d", "%N|%T|%P\\n", "-t", "%n|%t|%p\\n", "Disc.cue"}, directory);
    EXPECT_EQ(printed.exit_code, 0) << printed.err;
    EXPECT_EQ(printed.out, "2|Marks|The Band\n1|Intro|Guest\n2||\n");
}

// A pause that no copied file holds: track 1's, all silence (the sheet's
// PREGAP), and that of an audio track after a data track.
TEST_F(WholeDiscMarks, PausesThatNoFileHoldsArePregaps) {
    make_image("s", {"audio:450", "mode1:300", "audio:450"},
               "FILE \"s.bin\" BINARY\n"
               "  TRACK 01 AUDIO\n"
               "    PREGAP 00:02:00\n"
               "    INDEX 01 00:00:00\n"
               "  TRACK 02 MODE1/2352\n"
               "    INDEX 01 00:06:00\n"
               "  TRACK 03 AUDIO\n"
               "    INDEX 00 00:10:00\n"
               "    INDEX 01 00:12:00\n");
    copy_whole(directory, "s.cue", "Disc.cue written for 2 tracks.\n");
    // The PREGAP puts the file's sectors 150 on: tracks at 150, 600 and 1050
    // (4, 10 and 16 seconds with the lead-in: digit sum 12), the lead-out at
    // 1350 (20 s, 16 after the first), 3 tracks. Track 3's pause runs from
    // 900: 150 sectors.
    EXPECT_EQ(read_file(directory + "/Disc.cue"), "REM DISCID 0C001003\r\n"
                                                  "REM COMMENT \"korvex 0.95\"\r\n"
                                                  "FILE \"Track1.Wav\" WAVE\r\n"
                                                  "  TRACK 01 AUDIO\r\n"
                                                  "    PREGAP 00:02:00\r\n"
                                                  "    INDEX 01 00:00:00\r\n"
                                                  "FILE \"Track3.Wav\" WAVE\r\n"
                                                  "  TRACK 03 AUDIO\r\n"
                                                  "    PREGAP 00:02:00\r\n"
                                                  "    INDEX 01 00:00:00\r\n");
    EXPECT_FALSE(std::filesystem::exists(directory + "/Track0.Wav")) << "silence is no hidden track";
    EXPECT_EQ(audio_of(directory, 1), bin_sectors("s", 0, 450));
    EXPECT_EQ(audio_of(directory, 3), bin_sectors("s", 900, 1200));
}

// Sectors [0, 150) before track 1's INDEX 01 all silence but for one byte,
// the last of sector 149 (the high byte of its last sample's right channel):
// that sample is sound, and the sectors are the hidden track.
TEST_F(WholeDiscMarks, OneSampleOfSoundBeforeTrackOneIsAHiddenTrack) {
    make_image("h", {"audio:450"},
               "FILE \"h.bin\" BINARY\n"
               "  TRACK 01 AUDIO\n"
               "    INDEX 00 00:00:00\n"
               "    INDEX 01 00:02:00\n");
    std::string bin = read_file(directory + "/h.bin");
    std::fill(bin.begin(), bin.begin() + 150 * kSectorBytes, '\0');
    bin[150 * kSectorBytes - 1] = 0x01;
    std::ofstream(directory + "/h.bin", std::ios::binary) << bin;
    copy_whole(directory, "h.cue", "Disc.cue written for 1 tracks.\n");
    EXPECT_EQ(audio_of(directory, 0), bin.substr(0, 150 * kSectorBytes));
    EXPECT_NE(read_file(directory + "/Disc.cue").find("FILE \"Track0.Wav\" WAVE\r\n  TRACK 01 AUDIO\r\n"),
              std::string::npos);
}

// CloneCD and Nero images and a cdrdao TOC file tell the same disc in their
// own entries: track 2's pause 75 sectors before its start at 300, INDEX 02
// 30 sectors into each track, the disc's title and track 2's performer.
TEST_F(WholeDiscMarks, CloneCdNeroAndTocImagesGiveTheSameSheet) {
    const std::vector<std::string> marks{"--index0", "75",           "--index2", "30",
                                         "--text",   "0:title:Disc", "--text",   "2:performer:Band"};
    // FreeDB ID: tracks at 2 and 6 s (digit sum 8), the lead-out at 10 s, 8
    // after the first, 2 tracks. The pause from 225: 3 s into Track1.Wav.
    const std::string expected = "REM DISCID 08000802\r\n"
                                 "REM COMMENT \"korvex 0.95\"\r\n"
                                 "TITLE \"Disc\"\r\n"
                                 "FILE \"Track1.Wav\" WAVE\r\n"
                                 "  TRACK 01 AUDIO\r\n"
                                 "    INDEX 01 00:00:00\r\n"
                                 "    INDEX 02 00:00:30\r\n"
                                 "  TRACK 02 AUDIO\r\n"
                                 "    PERFORMER \"Band\"\r\n"
                                 "    INDEX 00 00:03:00\r\n"
                                 "FILE \"Track2.Wav\" WAVE\r\n"
                                 "    INDEX 01 00:00:00\r\n"
                                 "    INDEX 02 00:00:30\r\n";
    // The same disc as a cdrdao TOC file of the BIN: track 2's file part from
    // 3 s with START 1 s on, each INDEX 30 frames after its track's start.
    const std::string toc = "CD_DA\n"
                            "CD_TEXT {\n  LANGUAGE_MAP { 0 : EN }\n  LANGUAGE 0 { TITLE \"Disc\" }\n}\n"
                            "TRACK AUDIO\nFILE \"disc.bin\" 0 00:03:00\nINDEX 00:00:30\n"
                            "TRACK AUDIO\nCD_TEXT { LANGUAGE 0 { PERFORMER \"Band\" } }\n"
                            "FILE \"disc.bin\" 00:03:00 00:05:00\nSTART 00:01:00\nINDEX 00:00:30\n";
    const struct {
        std::vector<std::string> format; // empty: a BIN, its TOC file written here
        const char* image;
    } cases[] = {{{"--ccd"}, "disc.ccd"}, {{"--nrg", "--dao"}, "disc.nrg"}, {{}, "disc.toc"}};
    for (const auto& c : cases) {
        const std::string folder = make_temp_directory();
        std::vector<std::string> options = c.format;
        if (!c.format.empty()) {
            options.insert(options.end(), marks.begin(), marks.end());
        }
        make_disc(folder, "disc", {"audio:300", "audio:300"}, options);
        if (c.format.empty()) {
            write_file(folder + "/disc.toc", toc);
        }
        copy_whole(folder, c.image, "Disc.cue written for 2 tracks.\n");
        EXPECT_EQ(read_file(folder + "/Disc.cue"), expected) << c.image;
    }
}

} // namespace
