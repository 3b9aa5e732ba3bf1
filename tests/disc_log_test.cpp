// Disc.log of a whole-disc run against the fake drive: its head with the
// drive's INQUIRY and the fixed clock, the listing and the identity lines,
// each track's figures, and the SHA-256 of the bytes before its last line.
#include "tests/copy_figures.h"
#include "tests/copy_test_support.h"
#include "tests/pattern_bytes.h"
#include "tests/wave_check.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

constexpr const char* kSha256Sum = "/usr/bin/sha256sum";

std::string crc_of(const std::string& data) {
    char text[16];
    std::snprintf(text, sizeof text, "%08lX",
                  crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    return text;
}

// The rows of the example disc: tracks at 0, 225 and 555 (data), the
// lead-out at 750.
const std::string kListing = "Track  Data  Digital  Start\n"
                             "No.    Type  Copy OK  Sector   Sectors  Time\n"
                             "---------------------------------------------\n"
                             "01     CDDA  YES      0        225      00:03\n"
                             "02     CDDA  NO       225      330      00:04\n"
                             "03     DATA  NO       555      195      00:02\n";

class DiscLog : public CopyTest {
protected:
    std::string log_path() const {
        return directory + "/Disc.log";
    }

    // The identity lines a "d" run prints of the disc.
    std::string identity_lines() {
        const ChildResult named = grab({"d"});
        EXPECT_EQ(named.exit_code, 0);
        return named.out.substr(kBanner.size());
    }

    // The AccurateRip line of a copied track, as the reference tool gives it.
    std::string accuraterip(int track) const {
        const std::string line = accuraterip_line(directory, "Track" + std::to_string(track) + ".Wav", track, 2);
        return line.empty() ? "" : "  " + line;
    }
};

// The log's last line, and what sha256sum gives of every byte before it.
struct Checksum {
    std::string line;
    std::string expected;
};

Checksum checksum_of(const std::string& directory, const std::string& log) {
    const std::size_t last = log.rfind('\n', log.size() - 2) + 1;
    std::ofstream(directory + "/before") << log.substr(0, last);
    const ChildResult sum = run_program({kSha256Sum, "before"}, directory);
    return Checksum{log.substr(last), "Log checksum SHA-256 " + sum.out.substr(0, 64) + "\n"};
}

TEST_F(DiscLog, TellsTheDriveTheDiscAndEachTracksFigures) {
    const std::string identities = identity_lines();
    fake_inquiry("PLEXTOR", "DVDR   PX-716A", "1.11");
    const ChildResult result = grab({"a"});
    ASSERT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - 31), "Disc.cue written for 2 tracks.\n");
    const std::string log = read_file(log_path());

    // The fields of the INQUIRY lose the spaces that pad them, not those
    // inside; the clock is the fake's.
    const std::string ar1 = accuraterip(1);
    const std::string ar2 = accuraterip(2);
    const std::string expected = std::string("korvex 0.95\n") + "Date " + kFakeLocalTime + "\n" +
                                 "Drive PLEXTOR DVDR   PX-716A 1.11 (j:)\n"
                                 "Read offset 0\n"
                                 "Options a\n\n" +
                                 kListing + "\n" + identities + "\n" +
                                 // The fake gives no Q with its reads and no position.
                                 "Pauses and index marks: none, the drive tells no position\n\n"
                                 "Track 1: Track1.Wav, 225 sectors\n"
                                 "  Copy CRC " +
                                 crc_of(pattern_bytes(0, 225)) + "\n" + ar1 +
                                 "\n"
                                 "Track 2: Track2.Wav, 330 sectors\n"
                                 "  Copy CRC " +
                                 crc_of(pattern_bytes(225, 330)) + "\n" + ar2 +
                                 "\n"
                                 "Summary: 2 tracks copied\n";
    if (ar1.empty() || ar2.empty()) {
        // Without the reference tool only the lines around its lines are known.
        EXPECT_NE(log.find(kListing), std::string::npos) << log;
        GTEST_SKIP() << "accuraterip-checksum is not installed";
    }
    ASSERT_GT(log.size(), expected.size());
    EXPECT_EQ(log.substr(0, expected.size()), expected);

    // The last line: the SHA-256 of everything before it, as sha256sum has it.
    ASSERT_TRUE(tool_installed(kSha256Sum));
    const Checksum checksum = checksum_of(directory, log);
    EXPECT_EQ(log.substr(0, log.size() - checksum.line.size()), expected);
    EXPECT_EQ(checksum.line, checksum.expected);

    // Who made the drive, asked once with the signature.
    int asked = 0;
    for (const RecordedCall& call : requests_made()) {
        if (call.category == IOCTL_CDROMDISK && call.function == CDROMDISK_GETINQUIRY) {
            ++asked;
            EXPECT_EQ(call.parm_max, 4u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(call.parm), 4), "CD01");
            EXPECT_EQ(call.data_max, 28u);
        }
    }
    EXPECT_EQ(asked, 1);
}

// The WAV's bytes of `count` sectors from `first` moved by `samples` (0 to 587).
std::string moved(std::int32_t first, std::int32_t count, int samples) {
    return pattern_bytes(first, count + 1)
        .substr(4 * static_cast<std::size_t>(samples), static_cast<std::size_t>(count) * CDROM_RAW_SECTOR_BYTES);
}

// Under "v" on a drive: the CRC of the first pass's reading beside the
// copy's, and the sectors read again. Sector 300, 75 sectors (00:01:00) into
// track 2, reads wrong the first time only: the second pass differs, the
// third reading agrees with it. The copy is moved by 3 samples, so that its
// bytes are not the sectors' own.
TEST_F(DiscLog, AVerifiedCopyTellsItsTestCrcAndTheSectorsReadAgain) {
    fake_caps(100 * CDROM_RAW_SECTOR_BYTES, 0);
    fake_bad_sector(300, 1, false);
    const ChildResult result = grab({"a", "v", "o", "3"});
    ASSERT_EQ(result.exit_code, 0) << result.out;
    const std::string log = read_file(log_path());

    // The first reading of sector 300 has byte 100 changed: byte 88 of its
    // part of the moved copy.
    std::string first_reading = moved(225, 330, 3);
    std::string wrong(CDROM_RAW_SECTOR_BYTES, '\0');
    fake_bad_bytes(reinterpret_cast<std::uint8_t*>(wrong.data()), 300, 1, false);
    first_reading[74 * CDROM_RAW_SECTOR_BYTES + CDROM_RAW_SECTOR_BYTES - 12 + 100] = wrong[100];
    const std::string copy_crc = crc_of(moved(225, 330, 3));
    const std::string test_crc = crc_of(first_reading);
    ASSERT_NE(copy_crc, test_crc);
    EXPECT_NE(log.find("Source j:\nRead offset 3\nOptions a v o 3\n\n"), std::string::npos)
        << "a drive that tells no INQUIRY is named by its name alone\n"
        << log;
    EXPECT_NE(log.find("Track 1: Track1.Wav, 225 sectors\n  Copy CRC " + crc_of(moved(0, 225, 3)) + "\n  Test CRC " +
                       crc_of(moved(0, 225, 3)) + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("  Re-read sectors: 0\n  Unsettled sectors: 0\n\nTrack 2: Track2.Wav, 330 sectors\n"
                       "  Copy CRC " +
                       copy_crc + "\n  Test CRC " + test_crc + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("  Re-read sectors: 1 00:01:00\n  Unsettled sectors: 0\n\nSummary: 2 tracks copied\n"),
              std::string::npos)
        << log;
}

// A sector that never reads the same twice fails the run: neither the sheet
// nor the log is written.
TEST_F(DiscLog, ARunThatFailsLeavesNoLog) {
    fake_caps(100 * CDROM_RAW_SECTOR_BYTES, 0);
    fake_bad_sector(300, 0, false);
    const ChildResult result = grab({"a", "v"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(std::filesystem::exists(log_path()));
    EXPECT_FALSE(std::filesystem::exists(directory + "/Disc.cue"));
}

TEST_F(DiscLog, AsksBeforeItReplacesTheLog) {
    std::ofstream(log_path()) << "an older log";
    fake_key('n');
    const ChildResult refused = run_with_fake({"j:", "a"}, directory);
    EXPECT_EQ(refused.out, kBanner + "File 'Disc.log' already exist, Overwrite? (y/N) No\n");
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_TRUE(sector_reads_made().empty()) << "nothing copied";
    EXPECT_EQ(read_file(log_path()), "an older log");
}

// A log the disk cannot take fails the run as the sheet does, and a link of
// its name stays.
TEST_F(DiscLog, ALogTheDiskCannotTakeFailsTheRun) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    std::filesystem::create_symlink("/dev/full", log_path());
    fake_key('y');
    const ChildResult result = run_with_fake({"j:", "a"}, directory);
    const std::string end = "Error: Could not write to 'Disc.log'.\nMaybe the harddrive is full?\n";
    ASSERT_GE(result.out.size(), end.size());
    EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(std::filesystem::is_symlink(log_path()));
}

} // namespace
