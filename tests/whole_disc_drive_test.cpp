// The whole disc in one run on the simulated drive: every audio track
// copied, the drive's catalog number and ISRCs in Disc.cue, a read error in
// the third track ending the run without a sheet, and a drive with a read
// offset corrected for every track.
#include "tests/disc_images.h"
#include "tests/posix/system.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Three audio tracks and a data track: sectors 0-299, 300-699, 700-999, and
// the data track 1000-1099, the lead-out at 1100. Track 1 may be copied.
const std::vector<std::string> kTracks{"audio:300", "audio:400", "audio:300", "mode1:100"};
const std::string kToc = "track 1 0 2 1\ntrack 2 300 0 1\ntrack 3 700 0 1\ntrack 4 1000 4 1\nlead-out 1 1100\n";

std::string wave_data(const SimulatedDrive& drive, int track) {
    const std::string wave = read_file(drive.directory + "/Track" + std::to_string(track) + ".Wav");
    return wave.size() < 44 ? std::string() : wave.substr(44);
}

TEST(WholeDiscDrive, CopiesEveryAudioTrackAndWritesTheDrivesCodesIntoTheSheet) {
    const SimulatedDrive drive =
        simulate_drive(kTracks, kToc + "catalog 0724384960650\nisrc 1 GBAYE0000351\nisrc 3 USRC17607839\n");
    const ChildResult result = run_korvex_on_drive(drive, {"a"});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_NE(result.out.find("Disc.cue written for 3 tracks.\n"), std::string::npos) << result.out;
    EXPECT_TRUE(wave_data(drive, 1) == bin_sectors(drive, 0, 300));
    EXPECT_TRUE(wave_data(drive, 2) == bin_sectors(drive, 300, 400));
    EXPECT_TRUE(wave_data(drive, 3) == bin_sectors(drive, 700, 300));
    EXPECT_FALSE(std::filesystem::exists(drive.directory + "/Track4.Wav"));
    // FreeDB ID: starts 150, 450, 850, 1150 (2, 6, 11, 15 seconds: digit sum
    // 16), the lead-out at 1250 (16 seconds, 14 after the first), 4 tracks.
    EXPECT_EQ(read_file(drive.directory + "/Disc.cue"), "REM DISCID 10000E04\r\n"
                                                        "REM COMMENT \"korvex 0.95\"\r\n"
                                                        "CATALOG 0724384960650\r\n"
                                                        "FILE \"Track1.Wav\" WAVE\r\n"
                                                        "  TRACK 01 AUDIO\r\n"
                                                        "    FLAGS DCP\r\n"
                                                        "    ISRC GBAYE0000351\r\n"
                                                        "    INDEX 01 00:00:00\r\n"
                                                        "FILE \"Track2.Wav\" WAVE\r\n"
                                                        "  TRACK 02 AUDIO\r\n"
                                                        "    INDEX 01 00:00:00\r\n"
                                                        "FILE \"Track3.Wav\" WAVE\r\n"
                                                        "  TRACK 03 AUDIO\r\n"
                                                        "    ISRC USRC17607839\r\n"
                                                        "    INDEX 01 00:00:00\r\n");
}

TEST(WholeDiscDrive, AReadErrorInTheThirdTrackEndsTheRunWithoutASheet) {
    const SimulatedDrive drive = simulate_drive(kTracks, kToc + "medium-error 800\n");
    const ChildResult result = run_korvex_on_drive(drive, {"a"});
    EXPECT_EQ(result.exit_code, 1) << result.out;
    EXPECT_NE(result.out.find("sys23: IOCD_READ_LONG error\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Disc.cue written"), std::string::npos);
    EXPECT_TRUE(wave_data(drive, 1) == bin_sectors(drive, 0, 300));
    EXPECT_TRUE(wave_data(drive, 2) == bin_sectors(drive, 300, 400));
    EXPECT_FALSE(std::filesystem::exists(drive.directory + "/Disc.cue"));
}

// A drive whose sample p is the disc's p - 6: with `o 6` every audio track
// is the disc's own, but for the last 6 samples of the last one, which the
// drive gives from the data track's first sector.
TEST(WholeDiscDrive, ADrivesOffsetIsCorrectedForEveryTrack) {
    const SimulatedDrive drive = simulate_drive(kTracks, kToc + "read-offset 6\n");
    const ChildResult result = run_korvex_on_drive(drive, {"a", "o", "6"});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_TRUE(wave_data(drive, 1) == bin_sectors(drive, 0, 300));
    EXPECT_TRUE(wave_data(drive, 2) == bin_sectors(drive, 300, 400));
    const std::string third = wave_data(drive, 3);
    const std::string disc = bin_sectors(drive, 700, 300);
    ASSERT_EQ(third.size(), disc.size());
    EXPECT_TRUE(third.substr(0, disc.size() - 24) == disc.substr(0, disc.size() - 24));
    EXPECT_NE(result.out.find("Disc.cue written for 3 tracks.\n"), std::string::npos);
}

// The log names the drive by its INQUIRY, each field without the spaces
// that pad it, and the device it was opened as; the drive that tells the
// default names itself so too.
TEST(WholeDiscDrive, TheLogNamesTheDriveByItsInquiry) {
    struct Case {
        std::string knobs;
        std::string line;
    };
    const Case cases[] = {
        {"vendor HL-DT-ST\nproduct DVDRAM_GH24NSD1\nrevision LG00\n",
         "Drive HL-DT-ST DVDRAM_GH24NSD1 LG00 (/dev/korvex-simcd)\n"},
        {"", "Drive KORVEX SIMULATED DRIVE 1.0 (/dev/korvex-simcd)\n"},
    };
    for (const Case& c : cases) {
        const SimulatedDrive drive = simulate_drive(kTracks, kToc + c.knobs);
        const ChildResult result = run_korvex_on_drive(drive, {"a"});
        EXPECT_EQ(result.exit_code, 0) << result.out;
        const std::string log = read_file(drive.directory + "/Disc.log");
        const std::size_t at = log.find('\n', log.find('\n') + 1) + 1;
        EXPECT_EQ(log.substr(at, c.line.size()), c.line) << log;
    }
}

// A verified run on a drive of a 50-sector cache: sectors 400 and 401 (100 and 101 sectors, 00:01:25 and
// 00:01:26, into track 2) read wrong the first time, then right; the log
// counts them and their places, and the test CRC, of the first readings,
// differs from the copy's, which is the disc's.
TEST(WholeDiscDrive, TheLogOfAVerifiedRunCountsTheSectorsReadAgain) {
    const SimulatedDrive drive = simulate_drive(kTracks, kToc + "cache 50\nwrong-reads 400 1\nwrong-reads 401 1\n");
    const ChildResult result = run_korvex_on_drive(drive, {"a", "v"});
    ASSERT_EQ(result.exit_code, 0) << result.out;
    EXPECT_TRUE(wave_data(drive, 2) == bin_sectors(drive, 300, 400));
    const std::string log = read_file(drive.directory + "/Disc.log");
    const std::size_t at = log.find("Track 2: Track2.Wav, 400 sectors\n");
    ASSERT_NE(at, std::string::npos) << log;
    const std::size_t end = log.find("\n\n", at);
    const std::string section = log.substr(at, end - at);
    EXPECT_NE(section.find("\n  Re-read sectors: 2 00:01:25 00:01:26\n  Unsettled sectors: 0"), std::string::npos)
        << section;
    const std::size_t copy = section.find("Copy CRC ");
    const std::size_t test = section.find("Test CRC ");
    ASSERT_NE(copy, std::string::npos);
    ASSERT_NE(test, std::string::npos);
    EXPECT_NE(section.substr(copy + 9, 8), section.substr(test + 9, 8)) << section;
    EXPECT_NE(log.find("Track 1: Track1.Wav, 300 sectors\n"), std::string::npos);
    EXPECT_NE(log.find("  Re-read sectors: 0\n  Unsettled sectors: 0\n\nTrack 2"), std::string::npos) << log;
}

} // namespace
