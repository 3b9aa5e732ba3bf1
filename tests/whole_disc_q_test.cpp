// `a` against the fake drive's sub-channel Q: the copies' reads ask for it
// (and stop asking where the drive refuses), a hidden track before track
// 1's INDEX 01 is copied into Track0.Wav, and the pauses and index marks the
// Q tells stand in Disc.cue and Disc.log.
#include "tests/copy_test_support.h"
#include "tests/fake/fake_run.h"
#include "tests/pattern_bytes.h"
#include "tests/wave_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The read requests of the last run that read more than a sector (the
// copies' passes; the marks' own looks read one), each function once for a
// run of the same: "C2_SUBQ SUBQ" for C2 and Q reads followed by Q reads.
std::string copy_read_kinds() {
    std::string kinds;
    std::uint32_t last = 0;
    for (const RecordedCall& call : requests_made()) {
        if (call.category != IOCTL_CDROMDISK || call.function == last || read_count(call) < 2) {
            continue;
        }
        const char* name = call.function == CDROMDISK_READLONG           ? "PLAIN"
                           : call.function == CDROMDISK_READLONG_C2      ? "C2"
                           : call.function == CDROMDISK_READLONG_SUBQ    ? "SUBQ"
                           : call.function == CDROMDISK_READLONG_C2_SUBQ ? "C2_SUBQ"
                                                                         : nullptr;
        if (name != nullptr) {
            kinds += (kinds.empty() ? "" : " ") + std::string(name);
            last = call.function;
        }
    }
    return kinds;
}

class WholeDiscQ : public CopyTest {
protected:
    std::string sheet() const {
        return read_file(directory + "/Disc.cue");
    }
    std::string log() const {
        return read_file(directory + "/Disc.log");
    }
};

TEST_F(WholeDiscQ, TheCopiesAskForTheQUntilTheDriveRefusesIt) {
    struct Case {
        const char* what;
        bool q_refused;
        bool c2; // the drive says it gives C2 flags (a verified copy asks for them)
        bool c2_refused;
        const char* kinds;
        const char* marks_line;
    };
    const char* const from_reads = "Pauses and index marks from the sub-channel of the copies' reads\n";
    const char* const searched = "Pauses and index marks searched for by the drive's position: the drive gave no "
                                 "sub-channel with its reads\n";
    const Case cases[] = {
        {"Q", false, false, false, "SUBQ", from_reads},
        {"Q refused", true, false, false, "SUBQ PLAIN", searched},
        {"C2 and Q", false, true, false, "C2_SUBQ", from_reads},
        // Both together refused: the Q alone tells that the flags were. Each
        // track's copy asks for the flags again, as g does; the Q's refusal
        // holds for the disc.
        {"C2 refused", false, true, true, "C2_SUBQ SUBQ C2_SUBQ SUBQ", from_reads},
        {"C2 and Q refused", true, true, true, "C2_SUBQ SUBQ C2 PLAIN C2 PLAIN", searched},
    };
    for (const Case& c : cases) {
        insert_example_disc();
        fake_marks(2, 30, {300});
        fake_caps(100 * CDROM_RAW_SECTOR_BYTES, c.c2 ? READ_CAPS_C2_POINTERS : 0);
        fake_drive.q_answered = !c.q_refused;
        fake_drive.position_answered = true;
        fake_drive.c2_refused = c.c2_refused;
        const ChildResult result = grab(c.c2 ? std::vector<std::string>{"a", "v"} : std::vector<std::string>{"a"});
        EXPECT_EQ(result.exit_code, 0) << c.what << result.out;
        EXPECT_EQ(copy_read_kinds(), c.kinds) << c.what;
        EXPECT_EQ(wave_problem(wave(1), pattern_bytes(0, 225)), "") << c.what;
        EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 330)), "") << c.what;
        EXPECT_NE(log().find(c.marks_line), std::string::npos) << c.what << log();
        // Found either way: track 2's pause [195, 225) at 2 s 45 frames of
        // Track1.Wav, its INDEX 02 at 300, 75 sectors (1 s) into Track2.Wav.
        EXPECT_EQ(sheet(), "REM DISCID 10000A03\r\n"
                           "REM COMMENT \"korvex 0.95\"\r\n"
                           "FILE \"Track1.Wav\" WAVE\r\n"
                           "  TRACK 01 AUDIO\r\n"
                           "    FLAGS DCP\r\n"
                           "    INDEX 01 00:00:00\r\n"
                           "  TRACK 02 AUDIO\r\n"
                           "    INDEX 00 00:02:45\r\n"
                           "FILE \"Track2.Wav\" WAVE\r\n"
                           "    INDEX 01 00:00:00\r\n"
                           "    INDEX 02 00:01:00\r\n")
            << c.what;
    }
}

// Track 1 at 00:04:00: sectors [0, 150) before it hold sound (the fake's
// pattern), copied as g copies a track, the read offset applied.
TEST_F(WholeDiscQ, SoundBeforeTrackOneIsTheHiddenTrack) {
    const FakeTrack tracks[] = {{0, 4, 0, 0}, {0, 7, 0, 0}};
    struct Case {
        std::vector<std::string> options;
        std::string hidden; // Track0.Wav's data
    };
    // o 30: 30 samples (120 bytes) on, into track 1's first sector.
    const Case cases[] = {
        {{"a"}, pattern_bytes(0, 150)},
        {{"a", "o", "30"}, pattern_bytes(0, 151).substr(120, 150 * CDROM_RAW_SECTOR_BYTES)},
        {{"a", "v"}, pattern_bytes(0, 150)},
    };
    for (const Case& c : cases) {
        fake_set_disc(1, 2, 0, 10, 0, tracks, 2);
        fake_caps(100 * CDROM_RAW_SECTOR_BYTES, 0);
        fake_drive.q_answered = true;
        const ChildResult result = grab(c.options);
        EXPECT_EQ(result.exit_code, 0) << result.out;
        EXPECT_NE(result.out.find("Reading track 0, sector       0,     150 sectors left"), std::string::npos)
            << result.out;
        EXPECT_EQ(result.out.substr(result.out.size() - 31), "Disc.cue written for 2 tracks.\n");
        EXPECT_EQ(wave_problem(wave(0), c.hidden), "") << c.options.size();
        // FreeDB ID: starts 4 and 7 s (digit sum 11), the lead-out at 10 s,
        // 6 s after the first, 2 tracks.
        EXPECT_EQ(sheet(), "REM DISCID 0B000602\r\n"
                           "REM COMMENT \"korvex 0.95\"\r\n"
                           "FILE \"Track0.Wav\" WAVE\r\n"
                           "  TRACK 01 AUDIO\r\n"
                           "    INDEX 00 00:00:00\r\n"
                           "FILE \"Track1.Wav\" WAVE\r\n"
                           "    INDEX 01 00:00:00\r\n"
                           "FILE \"Track2.Wav\" WAVE\r\n"
                           "  TRACK 02 AUDIO\r\n"
                           "    INDEX 01 00:00:00\r\n");
        EXPECT_NE(log().find("\nTrack 0: Track0.Wav, 150 sectors\n  Copy CRC "), std::string::npos) << log();
        EXPECT_NE(log().find("\nTrack 1: Track1.Wav, 225 sectors\n  Pause 00:02:00\n  Copy CRC "), std::string::npos)
            << log();
    }

    // g 0 is no track of the listing.
    fake_set_disc(1, 2, 0, 10, 0, tracks, 2);
    const ChildResult zero = grab({"g", "0"});
    EXPECT_EQ(zero.out, kBanner + "Error: The track (0) you tried to grab doesn't exist.\n");
    EXPECT_FALSE(std::filesystem::exists(wave_path(0)));
}

// The hidden track's copy fails or is stopped as a track's: the run ends
// without a sheet, and the tracks are not copied.
TEST_F(WholeDiscQ, AStopOrFailureInTheHiddenTrackEndsTheRun) {
    const FakeTrack tracks[] = {{0, 4, 0, 0}, {0, 7, 0, 0}};
    struct Case {
        const char* what;
        bool fail;
        int status;
    };
    for (const Case& c : {Case{"failed", true, 1}, Case{"stopped", false, 0}}) {
        fake_set_disc(1, 2, 0, 10, 0, tracks, 2);
        fake_drive.q_answered = true;
        if (c.fail) {
            // The look at [0, 150) ends with its first read, which holds
            // sound; the copy's reads follow it: its second fails.
            fake_fail(IOCTL_CDROMDISK, CDROMDISK_READLONG_SUBQ, 3, ERROR_CRC);
        } else {
            fake_key(KEY_ESC, 3);
        }
        const ChildResult result = grab({"a"});
        EXPECT_EQ(result.exit_code, c.status) << c.what << result.out;
        EXPECT_NE(result.out.find("Reading track 0"), std::string::npos) << c.what;
        EXPECT_EQ(result.out.find("Reading track 1"), std::string::npos) << c.what;
        EXPECT_FALSE(std::filesystem::exists(wave_path(1))) << c.what;
        EXPECT_FALSE(std::filesystem::exists(directory + "/Disc.cue")) << c.what;
    }
}

// A read that finds a sector missing is split: the track's part first, then
// the sectors before it one by one. What comes behind those sectors (their
// C2 flags, their Q) must not land on the track's part read before.
TEST_F(WholeDiscQ, APartReadAfterAnotherKeepsTheBytesBehindIt) {
    // 589 samples early: the copy's reads begin at sector -2, which the drive
    // does not have; -1 it reads. The WAV begins 4 bytes into sector -2.
    const std::string expected =
        std::string(4, '\0') + pattern_bytes(-1, 226).substr(0, 225 * CDROM_RAW_SECTOR_BYTES - 4);
    struct Case {
        std::vector<std::string> options;
        std::uint8_t caps;
    };
    const Case cases[] = {
        {{"g", "1", "v", "o", "-589"}, READ_CAPS_C2_POINTERS}, // C2 flags behind the sectors
        {{"a", "o", "-589"}, 0},                               // Q positions
        {{"a", "v", "o", "-589"}, READ_CAPS_C2_POINTERS},      // both
    };
    for (const Case& c : cases) {
        insert_example_disc();
        fake_caps(100 * CDROM_RAW_SECTOR_BYTES, c.caps);
        fake_drive.q_answered = true;
        fake_drive.limited = true;
        fake_drive.readable_first = -1;
        fake_drive.readable_end = 750;
        const ChildResult result = grab(c.options);
        EXPECT_EQ(result.exit_code, 0) << c.options[0] << c.options.size() << result.out;
        EXPECT_EQ(wave_problem(wave(1), expected), "") << c.options[0] << c.options.size();
    }
}

} // namespace
