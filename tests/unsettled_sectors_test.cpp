// Verified copies whose sectors do not settle, against the fake drive: the
// error lines that count them, with and without a read offset, and the
// memory the further reads take however many sectors need them.
#include "tests/copy_test_support.h"

#include <string>

namespace {

// The fake's C2 pointers flag every reading of [first, end): none of those
// sectors ever settles. The drive caches 100 sectors and says so.
void flag_throughout(std::int32_t first, std::int32_t end) {
    fake_caps(100 * CDROM_RAW_SECTOR_BYTES, READ_CAPS_C2_POINTERS);
    fake_drive.flagged_first = first;
    fake_drive.flagged_end = end;
}

// What the run printed after its figures.
std::string after_figures(const std::string& out) {
    const std::size_t disc_line = out.find("AccurateRip disc ");
    if (disc_line == std::string::npos) {
        return "no figures: " + out;
    }
    return out.substr(out.find('\n', disc_line) + 1);
}

// Track 2 of the example disc is sectors 225 to 554, track 1 ends at 224
// and track 3 starts at 555. The first line counts the track's own sectors;
// the sectors the offset reaches outside it have a line of their own.
TEST_F(CopyTest, TheErrorLinesCountTheTracksOwnSectors) {
    const std::string all_of_track =
        "Error: 330 of the 330 sectors of track 2 did not read the same twice, the first at sector 225.\n";
    const struct {
        const char* offset;
        std::int32_t flagged_first, flagged_end;
        std::string lines;
    } cases[] = {
        {"0", 300, 302,
         "Error: 2 of the 330 sectors of track 2 did not read the same twice, the first at sector 300.\n"},
        // 10 samples on: the copy reads sector 555 too.
        {"10", 225, 556,
         all_of_track + "Error: 1 of the 1 sectors outside track 2 that the read offset reaches did not read the "
                        "same twice, the first at sector 555.\n"},
        {"10", 555, 556,
         "Error: 1 of the 1 sectors outside track 2 that the read offset reaches did not read the same twice, the "
         "first at sector 555.\n"},
        // 600 samples back: the WAV holds the disc's samples 225 * 588 - 600
        // to 555 * 588 - 600, from 12 samples before the end of sector 223 to
        // 12 before that of 553; sector 554 is not read.
        {"-600", 224, 225,
         "Error: 1 of the 2 sectors outside track 2 that the read offset reaches did not read the same twice, the "
         "first at sector 224.\n"},
        {"-600", 223, 555,
         "Error: 329 of the 330 sectors of track 2 did not read the same twice, the first at sector 225.\n"
         "Error: 2 of the 2 sectors outside track 2 that the read offset reaches did not read the same twice, the "
         "first at sector 223.\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        flag_throughout(c.flagged_first, c.flagged_end);
        const ChildResult result = grab({"g", "2", "o", c.offset, "v"});
        EXPECT_EQ(result.exit_code, 1) << c.offset << " " << c.flagged_first;
        EXPECT_EQ(after_figures(result.out), c.lines) << c.offset << " " << c.flagged_first;
    }
}

// A disc whose track 2 is `sectors` long, from sector 225 on, with a data
// track of 375 sectors behind it.
void insert_long_track(std::int32_t sectors) {
    const auto msf = [](std::int32_t sector) {
        const std::int32_t frames = sector + 150;
        return FakeTrack{frames / 75 / 60, frames / 75 % 60, frames % 75, 0};
    };
    FakeTrack tracks[] = {msf(0), msf(225), msf(225 + sectors)};
    tracks[2].control = TRACK_CONTROL_DATA;
    const FakeTrack lead_out = msf(225 + sectors + 375);
    fake_set_disc(1, 3, lead_out.minute, lead_out.second, lead_out.frame, tracks, 3);
}

struct CopyMemory {
    std::uint64_t clean;   // the most a clean copy of the track held at once
    std::uint64_t flagged; // the same with every sector flagged
};

class UnsettledCopy : public CopyTest {
protected:
    CopyMemory copy_memory(std::int32_t sectors);
};

CopyMemory UnsettledCopy::copy_memory(std::int32_t sectors) {
    CopyMemory memory{};
    for (const bool flagged : {false, true}) {
        SetUp();
        insert_long_track(sectors);
        flag_throughout(flagged ? 225 : 0, flagged ? 225 + sectors : 0);
        const std::string line = "Error: " + std::to_string(sectors) + " of the " + std::to_string(sectors) +
                                 " sectors of track 2 did not read the same twice, the first at sector 225.\n";
        const ChildResult result = grab({"g", "2", "v"});
        EXPECT_EQ(result.exit_code, flagged ? 1 : 0) << sectors;
        EXPECT_EQ(after_figures(result.out), flagged ? line : "") << sectors;
        (flagged ? memory.flagged : memory.clean) = call_log().memory_peak;
    }
    return memory;
}

// Every sector of a track flagged on every reading: what the copy holds
// beyond a clean copy of the same track does not grow with the sectors that
// never settle and stays under 1 MiB, and the whole under 32 MiB. 15000
// sectors at the 2.5 KiB of a raw sector each would be 36 MiB.
TEST_F(UnsettledCopy, TheFurtherReadsTakeMemoryIndependentOfTheSectorsThatNeedThem) {
    const CopyMemory half = copy_memory(7500);
    const CopyMemory whole = copy_memory(15000);
    EXPECT_LT(whole.flagged, 32u << 20);
    EXPECT_LT(whole.flagged - whole.clean, 1u << 20) << "beyond the clean copy's";
    EXPECT_LE(whole.flagged - whole.clean, half.flagged - half.clean)
        << "7500 sectors: " << half.clean << " and " << half.flagged << " bytes; 15000: " << whole.clean << " and "
        << whole.flagged;
}

} // namespace
