// Checked copies by the real program on the simulated drive: a read offset
// corrected, reads into the lead-in and past the lead-out where the drive
// gives them, and verified reads through wrong readings, C2 error pointers
// and the drive's cache, as the drive's counter tells them.
#include "tests/copy_figures.h"
#include "tests/disc_images.h"
#include "tests/offset_samples.h"
#include "tests/posix/system.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

namespace {

// Three audio tracks: sectors 0-299, 300-699, 700-999, the lead-out at 1000.
const std::vector<std::string> kTracks{"audio:300", "audio:400", "audio:300"};
const std::string kToc = "track 1 0 0 1\ntrack 2 300 0 1\ntrack 3 700 0 1\nlead-out 1 1000\n";

std::string wave_data(const SimulatedDrive& drive, int track) {
    const std::string wave = read_file(drive.directory + "/Track" + std::to_string(track) + ".Wav");
    return wave.size() < 44 ? std::string() : wave.substr(44);
}

// A drive whose sample p is the disc's p - 6: `o 6` undoes it (but for the
// last track's end, which the drive gives in the lead-out it does not read);
// without `o` the copy is the disc's samples 6 earlier, silence before the
// disc's first.
TEST(CheckedCopyDrive, AReadOffsetCorrectionUndoesTheDrivesOffset) {
    const SimulatedDrive drive = simulate_drive(kTracks, kToc + "read-offset 6\n");
    const std::string bin = read_file(drive.bin);
    const struct { int track, start, end; } tracks[] = {{1, 0, 300}, {2, 300, 700}, {3, 700, 1000}};
    for (const auto& t : tracks) {
        const std::string number = std::to_string(t.track);
        ASSERT_EQ(run_korvex_on_drive(drive, {"o", "6", "g", number}).exit_code, 0) << number;
        const std::string corrected = wave_data(drive, t.track);
        const std::string disc = bin_sectors(drive, t.start, t.end - t.start);
        if (t.track < 3) {
            EXPECT_TRUE(corrected == disc) << "track " << number;
        } else {
            // The last 6 samples lie in the drive's sector 1000, the lead-out,
            // which it does not read: silence.
            ASSERT_EQ(corrected.size(), disc.size());
            EXPECT_TRUE(corrected.substr(0, disc.size() - 24) == disc.substr(0, disc.size() - 24));
            EXPECT_EQ(corrected.substr(disc.size() - 24), std::string(24, '\0'));
        }
        std::remove((drive.directory + "/Track" + number + ".Wav").c_str());
        ASSERT_EQ(run_korvex_on_drive(drive, {"g", number}).exit_code, 0) << number;
        const std::string shifted = drive_samples(bin, t.start * 588, (t.end - t.start) * 588, 6, 0, 1000);
        EXPECT_TRUE(wave_data(drive, t.track) == shifted) << "track " << number << " without o";
    }
}

// Sectors outside the disc that the offset reaches into: the drive's
// samples where it reads them, silence where it fails with 5/21/00. Its
// offset puts the disc's samples there: the most a copy corrects, 5879 or
// 5880 samples, reaches 10 sectors out.
TEST(CheckedCopyDrive, BeyondTheDiscTheCopyTakesWhatTheDriveReads) {
    const struct {
        const char* knobs;
        int track, start, end, offset, drive_offset;
        int readable_first, readable_end;
    } cases[] = {
        {"read-offset -1000\nlead-in-readable\n", 1, 0, 300, -600, -1000, -150, 1000},
        {"read-offset -1000\n", 1, 0, 300, -600, -1000, 0, 1000},
        {"read-offset -5880\nlead-in-readable\n", 1, 0, 300, -5879, -5880, -150, 1000},
        {"read-offset 1000\nlead-out-readable 20\n", 3, 700, 1000, 600, 1000, 0, 1020},
        {"read-offset 1000\n", 3, 700, 1000, 600, 1000, 0, 1000},
        {"read-offset 5880\nlead-out-readable 20\n", 3, 700, 1000, 5879, 5880, 0, 1020},
        {"read-offset 5880\nlead-out-readable 5\n", 3, 700, 1000, 5879, 5880, 0, 1005},
    };
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(kTracks, kToc + c.knobs);
        const ChildResult result =
            run_korvex_on_drive(drive, {"o", std::to_string(c.offset), "g", std::to_string(c.track)});
        EXPECT_EQ(result.exit_code, 0) << c.knobs << result.out;
        const std::string expected =
            drive_samples(read_file(drive.bin), c.start * 588 + c.offset, (c.end - c.start) * 588, c.drive_offset,
                          c.readable_first, c.readable_end);
        EXPECT_TRUE(wave_data(drive, c.track) == expected) << c.knobs;
    }
}

// Track 2 verified on a clean disc: each of its sectors read from the disc
// twice, and between, behind it, as many as the drive's cache of 600 needs:
// sector 300, read first, has had 399 others read after it, so 201 more,
// 700 to 900, once each. The figures after the throughput.
TEST(CheckedCopyDrive, AVerifiedCopyReadsEachSectorTwice) {
    const SimulatedDrive drive = simulate_drive(kTracks, kToc + "cache 600\n");
    const ChildResult result = run_korvex_on_drive(drive, {"g", "2", "v"});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    const std::string data = wave_data(drive, 2);
    EXPECT_TRUE(data == bin_sectors(drive, 300, 400));
    for (int sector = 0; sector < 1000; ++sector) {
        const long long reads = sector >= 300 && sector < 700 ? 2 : sector >= 700 && sector <= 900 ? 1 : 0;
        EXPECT_EQ(disc_reads_of(drive, sector), reads) << "sector " << sector;
    }
    const std::string crc_line = crc32_line(data);
    const std::size_t figures = result.out.find("Second\n" + crc_line);
    EXPECT_NE(figures, std::string::npos) << result.out;
    // Tracks at 0, 300, 700, the lead-out at 1000: 2000 = 0x7d0; 1 * 1 +
    // 300 * 2 + 700 * 3 + 1000 * 4 = 6701 = 0x1a2d; FreeDB: seconds 2, 6,
    // 11, digit sums 10 = 0x0a, 1150 / 75 = 15 s less 2 s = 13, 3 tracks.
    const std::string disc_line = "AccurateRip disc 003-000007d0-00001a2d-0a000d03\n";
    EXPECT_TRUE(result.out.size() > disc_line.size() &&
                result.out.substr(result.out.size() - disc_line.size()) == disc_line)
        << result.out;
    const std::string ar_line = accuraterip_line(drive.directory, "Track2.Wav", 2, 3);
    if (ar_line.empty()) {
        GTEST_SKIP() << "accuraterip-checksum (Debian whipper) is not installed: AccurateRip sums not checked";
    }
    EXPECT_NE(result.out.find(crc_line + ar_line + disc_line), std::string::npos) << result.out;
}

// The offset's extra sector is verified as the track's are: `o 6` on a
// drive of offset 6 reads sectors 300 to 700 twice each, and copies the disc;
// those 401 sectors push the drive's 400 out by themselves.
TEST(CheckedCopyDrive, AVerifiedCopyWithAnOffsetReadsItsExtraSectorTwice) {
    const SimulatedDrive drive = simulate_drive(kTracks, kToc + "read-offset 6\ncache 400\n");
    ASSERT_EQ(run_korvex_on_drive(drive, {"o", "6", "g", "2", "v"}).exit_code, 0);
    EXPECT_TRUE(wave_data(drive, 2) == bin_sectors(drive, 300, 400));
    for (const int sector : {299, 300, 699, 700, 701}) {
        EXPECT_EQ(disc_reads_of(drive, sector), sector >= 300 && sector <= 700 ? 2 : 0) << "sector " << sector;
    }
}

// Sector 400 of track 2 read wrong: verified, the copy is the disc's, read
// as often as it takes two equal unflagged readings; where none come, the
// copy is written all the same (that sector as its most frequent reading),
// the figures printed, the CRC32 the written file's, then the error line.
TEST(CheckedCopyDrive, AVerifiedCopyReadsAgainUntilTwoReadingsAgree) {
    const std::string unsettled = "Error: 1 of the 400 sectors of track 2 did not read the same twice, the first at "
                                  "sector 400.\n";
    // The wrong bytes that c2-fixed gives, as a plain copy takes them.
    const SimulatedDrive fixed_drive = simulate_drive(kTracks, kToc + "c2-fixed 400\n");
    ASSERT_EQ(run_korvex_on_drive(fixed_drive, {"g", "2"}).exit_code, 0);
    const std::string fixed_reading = wave_data(fixed_drive, 2).substr(100 * 2352, 2352);
    const struct {
        const char* knobs;
        long long reads; // of sector 400 from the disc
        bool settles;
        bool keeps_fixed; // the WAV holds c2-fixed's reading, else not the disc's
    } cases[] = {
        {"wrong-reads 400 1\n", 3, true, false},    // wrong, right, right
        {"c2-wrong-reads 400 2\n", 4, true, false}, // two flagged, then two right
        {"wrong-reads 400 0\n", 18, false, false},  // each reading another: 2 + 16
        {"c2-fixed 400\n", 18, false, true},        // the same wrong bytes, always flagged
        // Two other readings first, both in the two passes: the 16 alike
        // after them are the most frequent, and replace the second's.
        {"wrong-reads 400 2\nc2-fixed 400\n", 18, false, true},
        // No C2 pointers, or only with their block error byte: repeated
        // reads settle it all the same.
        {"no-c2\nwrong-reads 400 1\n", 3, true, false},
        {"c2-unsupported\nwrong-reads 400 1\n", 3, true, false},
        {"c2-with-block-error\nc2-wrong-reads 400 2\n", 4, true, false},
        // Its wrong bytes would agree with themselves but for the flags.
        {"c2-with-block-error\nc2-fixed 400\n", 18, false, true},
    };
    for (const auto& c : cases) {
        // A cache of 100, which each further reading is pushed past.
        const SimulatedDrive drive = simulate_drive(kTracks, kToc + "cache 100\n" + c.knobs);
        const ChildResult result = run_korvex_on_drive(drive, {"g", "2", "v"});
        EXPECT_EQ(result.exit_code, c.settles ? 0 : 1) << c.knobs << result.out;
        EXPECT_EQ(disc_reads_of(drive, 400), c.reads) << c.knobs;
        const std::string data = wave_data(drive, 2);
        ASSERT_EQ(data.size(), 400u * 2352) << c.knobs;
        const std::string disc = bin_sectors(drive, 300, 400);
        const std::size_t at = 100 * 2352; // sector 400
        EXPECT_TRUE(data.substr(0, at) == disc.substr(0, at) && data.substr(at + 2352) == disc.substr(at + 2352))
            << c.knobs << ": the sectors read right differ";
        EXPECT_EQ(data.substr(at, 2352) == disc.substr(at, 2352), c.settles) << c.knobs;
        if (c.keeps_fixed) {
            EXPECT_TRUE(data.substr(at, 2352) == fixed_reading) << c.knobs << ": not the most frequent reading";
        }
        // The figures of the file as written; the AccurateRip sums where
        // the reference is installed.
        const std::size_t figures =
            result.out.find("Second\n" + crc32_line(data) + accuraterip_line(drive.directory, "Track2.Wav", 2, 3));
        const std::size_t disc_line = result.out.find("\nAccurateRip disc 003-");
        EXPECT_NE(figures, std::string::npos) << c.knobs << result.out;
        EXPECT_NE(disc_line, std::string::npos) << c.knobs << result.out;
        const std::size_t error = result.out.find(unsettled);
        if (c.settles) {
            EXPECT_EQ(error, std::string::npos) << c.knobs << result.out;
        } else {
            EXPECT_TRUE(error != std::string::npos && error > disc_line &&
                        error + unsettled.size() == result.out.size())
                << c.knobs << result.out;
        }
    }
}

// A drive that caches 400 sectors and a track of 300 (track 1): each read
// that counts comes after 400 others. Sector 0, read first, has 299 after it
// in the first pass: 101 more before the second, 300 to 400. Sector 100 has
// 199 after it in the second: 201 more before its third reading, from 300
// on, whose last reading was 400 others ago, to 500.
TEST(CheckedCopyDrive, AVerifiedCopyPushesAShortTrackOutOfTheCache) {
    const SimulatedDrive drive = simulate_drive(kTracks, kToc + "cache 400\nwrong-reads 100 1\n");
    const ChildResult result = run_korvex_on_drive(drive, {"g", "1", "v"});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_TRUE(wave_data(drive, 1) == bin_sectors(drive, 0, 300));
    const struct {
        int sector;
        long long reads;
    } counts[] = {{0, 2}, {99, 2}, {100, 3}, {299, 2}, {300, 2}, {400, 2}, {401, 1}, {500, 1}, {501, 0}, {700, 0}};
    for (const auto& c : counts) {
        EXPECT_EQ(disc_reads_of(drive, c.sector), c.reads) << "sector " << c.sector;
    }
}

// A medium error under `v` ends the copy as it does without: the same
// failure lines (the read of 27 from sector 381 moves 19, then the sector
// and what the drive said of it), status 1.
TEST(CheckedCopyDrive, AMediumErrorEndsAVerifiedCopyAsAPlainOne) {
    const std::string lines = "Error: Read 44688 bytes.\n\nsys23: IOCD_READ_LONG error\n"
                              "Sector 400: the drive says medium error, unrecovered read error (sense 3/11/00)\n";
    for (const char* verify : {"", "v"}) {
        const SimulatedDrive drive = simulate_drive(kTracks, kToc + "medium-error 400\n");
        std::vector<std::string> arguments{"g", "2"};
        if (*verify != '\0') {
            arguments.emplace_back(verify);
        }
        const ChildResult result = run_korvex_on_drive(drive, arguments);
        const std::size_t at = result.out.find(lines);
        EXPECT_TRUE(at != std::string::npos && at + lines.size() == result.out.size()) << verify << result.out;
        EXPECT_EQ(result.exit_code, 1) << verify;
    }
}

} // namespace
