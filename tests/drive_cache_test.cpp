// Verified copies on the simulated drive through its cache, which answers a
// read of any of the frames read last with the reading it holds: every
// reading that counts comes from the disc, the cache is pushed out with
// frames the drive delivers, inside the track's session, and a disc too short
// to push it out is not called verified.
#include "tests/disc_images.h"
#include "tests/posix/system.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

namespace {

std::string wave_data(const SimulatedDrive& drive, int track) {
    const std::string wave = read_file(drive.directory + "/Track" + std::to_string(track) + ".Wav");
    return wave.size() < 44 ? std::string() : wave.substr(44);
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The end of a run's output, after its progress lines.
std::string last_lines(const std::string& out) {
    const std::size_t end = out.rfind('\r');
    return end == std::string::npos ? out : out.substr(end + 1);
}

struct Reads {
    int sector;
    long long from_disc;
};

// Track 1 of 6000 sectors, alone on the disc or followed by a track of
// 1500, and a cache of 1200. A sector wrong on its first two readings reads
// right on the next two from the disc; one wrong on every reading is read 18
// times from the disc, 2 passes and 16 more, each a new reading.
TEST(DriveCache, EveryReadingThatCountsComesFromTheDisc) {
    const struct {
        std::vector<std::string> tracks;
        std::string toc;
    } discs[] = {
        {{"audio:6000"}, "track 1 0 0 1\nlead-out 1 6000\n"},
        {{"audio:6000", "audio:1500"}, "track 1 0 0 1\ntrack 2 6000 0 1\nlead-out 1 7500\n"},
    };
    const struct {
        const char* knobs;
        int exit_code;
        std::vector<Reads> reads;
        const char* error;
    } cases[] = {
        {"wrong-reads 2000 2\nwrong-reads 5990 2\n", 0, {{2000, 4}, {5990, 4}}, ""},
        {"wrong-reads 10 0\nwrong-reads 3000 0\nwrong-reads 5999 0\n",
         1,
         {{10, 18}, {3000, 18}, {5999, 18}},
         "Error: 3 of the 6000 sectors of track 1 did not read the same twice, the first at sector 10.\n"},
    };
    for (const auto& disc : discs) {
        for (const auto& c : cases) {
            const SimulatedDrive drive = simulate_drive(disc.tracks, disc.toc + "cache 1200\n" + c.knobs);
            const ChildResult result = run_korvex_on_drive(drive, {"g", "1", "v"});
            const std::string where = disc.toc + c.knobs;
            EXPECT_EQ(result.exit_code, c.exit_code) << where << last_lines(result.out);
            for (const Reads& r : c.reads) {
                EXPECT_EQ(disc_reads_of(drive, r.sector), r.from_disc) << where << "sector " << r.sector;
            }
            if (c.exit_code == 0) {
                EXPECT_TRUE(wave_data(drive, 1) == bin_sectors(drive, 0, 6000)) << where;
            } else {
                EXPECT_TRUE(ends_with(result.out, c.error)) << where << last_lines(result.out);
            }
        }
    }
}

// A drive whose samples come 10 late, `o 10`: the copy reads track 2's first
// sector too, and its readings count only from the disc as the track's do.
TEST(DriveCache, TheSectorTheOffsetReachesIsReadFromTheDiscToo) {
    const std::string toc = "track 1 0 0 1\ntrack 2 6000 0 1\nlead-out 1 7500\ncache 1200\nread-offset 10\n";
    const struct {
        const char* knobs;
        int exit_code;
        long long from_disc;
    } cases[] = {
        {"wrong-reads 6000 2\n", 0, 4},
        {"wrong-reads 6000 0\n", 1, 18},
    };
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive({"audio:6000", "audio:1500"}, toc + c.knobs);
        const ChildResult result = run_korvex_on_drive(drive, {"g", "1", "o", "10", "v"});
        EXPECT_EQ(result.exit_code, c.exit_code) << c.knobs << last_lines(result.out);
        EXPECT_EQ(disc_reads_of(drive, 6000), c.from_disc) << c.knobs;
        if (c.exit_code == 0) {
            EXPECT_TRUE(wave_data(drive, 1) == bin_sectors(drive, 0, 6000)) << c.knobs;
        } else {
            EXPECT_TRUE(ends_with(result.out, "Error: 1 of the 1 sectors outside track 1 that the read offset "
                                              "reaches did not read the same twice, the first at sector 6000.\n"))
                << last_lines(result.out);
        }
    }
}

// An Enhanced CD: audio tracks of 2500 and 500 sectors in the first session,
// whose lead-out is at 3000, and a data track in the second. Track 2 is
// shorter than the 1000-frame cache; what pushes it out lies before it in
// its session (sector 2600's reads: wrong, then right twice), and no read
// goes to the gap between the sessions, which the drive refuses.
TEST(DriveCache, AnEnhancedCdsCacheIsPushedOutInsideTheFirstSession) {
    const SimulatedDrive drive = simulate_drive(
        {"audio:2500", "audio:500", "mode1:1000"},
        "track 1 0 0 1\ntrack 2 2500 0 1\nlead-out 1 3000\ntrack 3 14400 4 2\nlead-out 2 15400\ncache 1000\n"
        "wrong-reads 2600 1\n");
    const ChildResult result = run_korvex_on_drive(drive, {"g", "2", "v"});
    EXPECT_EQ(result.exit_code, 0) << last_lines(result.out);
    EXPECT_TRUE(wave_data(drive, 2) == bin_sectors(drive, 2500, 500));
    EXPECT_EQ(disc_reads_of(drive, 2600), 3);
    EXPECT_EQ(drive_count(drive, "failed-commands"), 0);
}

// Three tracks of 300, 400 and 300 sectors, a cache of 400, track 1
// copied, and sector 320 behind it unreadable. The flush before the second
// pass needs 101 frames: the read from 300 delivers 20 before 320 fails, and
// only those count; 327 on make up the rest. Sector 100, wrong on its first
// reading, is then read right from the disc.
TEST(DriveCache, AFlushCountsOnlyTheFramesTheDriveDelivers) {
    const SimulatedDrive drive =
        simulate_drive({"audio:300", "audio:400", "audio:300"},
                       "track 1 0 0 1\ntrack 2 300 0 1\ntrack 3 700 0 1\nlead-out 1 1000\ncache 400\n"
                       "medium-error 320\nwrong-reads 100 1\n");
    const ChildResult result = run_korvex_on_drive(drive, {"g", "1", "v"});
    EXPECT_EQ(result.exit_code, 0) << last_lines(result.out);
    EXPECT_TRUE(wave_data(drive, 1) == bin_sectors(drive, 0, 300));
    EXPECT_EQ(disc_reads_of(drive, 100), 3);
    EXPECT_EQ(disc_reads_of(drive, 320), 0);
}

// A disc of one track of 2000 sectors, a cache of 1200: sectors 0 to 1499
// wrong on their first reading, 1999 on its first three. After the second
// pass only 1500 to 1998 have settled, 499 sectors; the first round settles
// 0 to 1499, and those push the cache out before 1999's next readings.
TEST(DriveCache, SectorsSettledInARoundPushTheCacheOutForTheNext) {
    std::string knobs = "track 1 0 0 1\nlead-out 1 2000\ncache 1200\nwrong-reads 1999 3\n";
    for (int sector = 0; sector < 1500; ++sector) {
        knobs += "wrong-reads " + std::to_string(sector) + " 1\n";
    }
    const SimulatedDrive drive = simulate_drive({"audio:2000"}, knobs);
    const ChildResult result = run_korvex_on_drive(drive, {"g", "1", "v"});
    EXPECT_EQ(result.exit_code, 0) << last_lines(result.out);
    EXPECT_TRUE(wave_data(drive, 1) == bin_sectors(drive, 0, 2000));
    EXPECT_EQ(disc_reads_of(drive, 1999), 5);
}

// A disc of 600 sectors and a cache of 1000: no other sectors push it out,
// so the second pass would come from the cache. The copy says so and fails
// rather than be called verified.
TEST(DriveCache, ADiscShorterThanTheCacheIsNotCalledVerified) {
    const std::string error = "\nError: Too few other sectors could be read to push the drive's cache of 1000 "
                              "sectors out; the copy cannot be verified.\n";
    const struct {
        std::vector<std::string> tracks;
        const char* toc;
        const char* track;
    } cases[] = {
        {{"audio:600"}, "track 1 0 0 1\nlead-out 1 600\nwrong-reads 100 1\n", "1"},
        {{"audio:300", "audio:300"}, "track 1 0 0 1\ntrack 2 300 0 1\nlead-out 1 600\nwrong-reads 400 1\n", "2"},
    };
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(c.tracks, std::string(c.toc) + "cache 1000\n");
        const ChildResult result = run_korvex_on_drive(drive, {"g", c.track, "v"});
        EXPECT_EQ(result.exit_code, 1) << c.toc << last_lines(result.out);
        EXPECT_TRUE(ends_with(result.out, error)) << c.toc << last_lines(result.out);
        EXPECT_EQ(result.out.find("CRC32"), std::string::npos) << c.toc;
    }
}

} // namespace
