// Verified copies judged by an AccurateRip database file on the simulated
// drive, by the real program: a track whose first read the database holds
// is read once, but for the sectors its checksum leaves out; any other goes
// on to the second pass. The entries are the sums accuraterip-checksum
// (Debian whipper) computes of the disc's own sectors.
#include "tests/accuraterip_files.h"
#include "tests/copy_figures.h"
#include "tests/disc_images.h"
#include "tests/posix/system.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Three audio tracks: sectors 0-599, 600-1199, 1200-1499, the lead-out at
// 1500; a cache of 400, shorter than the first two tracks.
const std::vector<std::string> kTracks{"audio:600", "audio:600", "audio:300"};
const std::string kToc = "track 1 0 0 1\ntrack 2 600 0 1\ntrack 3 1200 0 1\nlead-out 1 1500\ncache 400\n";
const int kStarts[4] = {0, 600, 1200, 1500};

// Tracks at 0, 600, 1200, the lead-out at 1500: 3300 = 0xce4; 1 * 1 +
// 600 * 2 + 1200 * 3 + 1500 * 4 = 10801 = 0x2a31; FreeDB: starts at 2, 10
// and 18 s (digit sums 2 + 1 + 9 = 12), 22 s less 2 long, 3 tracks.
std::string response_head() {
    return std::string(1, '\x03') + le32(0xce4) + le32(0x2a31) + le32(0x0c001403);
}

std::string entry(std::uint8_t confidence, std::uint32_t checksum, std::uint32_t frame_450 = 0) {
    return std::string(1, static_cast<char>(confidence)) + le32(checksum) + le32(frame_450);
}

// An entry that matches nothing.
std::string nothing() {
    return entry(1, 0x5eed, 0x5eed);
}

std::uint32_t word_at(const std::string& bin, std::int64_t word) {
    const auto at = static_cast<std::size_t>(word * 4);
    return static_cast<std::uint8_t>(bin[at]) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bin[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bin[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bin[at + 3])) << 24;
}

class DatabaseVerifiedCopy : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tool_installed(kReference)) {
            GTEST_SKIP() << "accuraterip-checksum (Debian whipper) is not installed";
        }
    }

    // The sums of track t as the disc holds it, its word i the disc's word
    // start * 588 + shift + i (silence outside the disc).
    static Sums disc_sums(const SimulatedDrive& drive, int t, int shift) {
        const std::string bin = read_file(drive.bin);
        const std::int64_t first = (std::int64_t{kStarts[t - 1]} * 588 + shift) * 4;
        const std::int64_t end = first + std::int64_t{kStarts[t] - kStarts[t - 1]} * 2352;
        std::string data;
        for (std::int64_t at = first; at < end; at += 4) {
            const bool inside = at >= 0 && at + 4 <= static_cast<std::int64_t>(bin.size());
            data += inside ? bin.substr(static_cast<std::size_t>(at), 4) : std::string(4, '\0');
        }
        write_file(drive.directory + "/good.wav", wave_of(data));
        return reference_sums(drive.directory, "good.wav", t, 3);
    }

    // The frame-450 checksum of that shifted track by hand: word k of its
    // frame 450 (from 0) times k + 1, modulo 2^32.
    static std::uint32_t frame_450(const SimulatedDrive& drive, int t, int shift) {
        const std::string bin = read_file(drive.bin);
        const std::int64_t first = std::int64_t{kStarts[t - 1]} * 588 + shift + 450 * 588;
        std::uint32_t sum = 0;
        for (std::uint32_t k = 0; k < 588; ++k) {
            sum += word_at(bin, first + k) * (k + 1);
        }
        return sum;
    }

    static std::string wave_data(const SimulatedDrive& drive, int track) {
        const std::string wave = read_file(drive.directory + "/Track" + std::to_string(track) + ".Wav");
        return wave.size() < 44 ? std::string() : wave.substr(44);
    }

    // Every sector of the disc read from it as often as `reads` says.
    template <typename Reads>
    static void expect_disc_reads(const SimulatedDrive& drive, Reads reads) {
        for (int sector = 0; sector < 1500; ++sector) {
            EXPECT_EQ(disc_reads_of(drive, sector), reads(sector)) << "sector " << sector;
        }
    }

    // The figure lines of the copy of track t, then its database line, last.
    static void expect_lines(const SimulatedDrive& drive, const ChildResult& result, int t, const std::string& line) {
        const std::string name = "Track" + std::to_string(t) + ".Wav";
        const std::string lines = crc32_line(wave_data(drive, t)) + accuraterip_line(drive.directory, name, t, 3) +
                                  "AccurateRip disc 003-00000ce4-00002a31-0c001403\n" + line;
        EXPECT_TRUE(result.out.size() > lines.size() && result.out.substr(result.out.size() - lines.size()) == lines)
            << result.out;
    }
};

// The middle track's first read matches: its checksum counts every sample,
// so no sector is read twice, and nothing but the track is read.
TEST_F(DatabaseVerifiedCopy, AMatchingTrackIsReadOnce) {
    const SimulatedDrive drive = simulate_drive(kTracks, kToc);
    write_file(drive.directory + "/db.bin",
               response_head() + nothing() + entry(3, disc_sums(drive, 2, 0).v2) + nothing());
    const ChildResult result = run_korvex_on_drive(drive, {"g", "2", "v", "r", "db.bin"});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_TRUE(wave_data(drive, 2) == bin_sectors(drive, 600, 600));
    expect_disc_reads(drive, [](int s) { return s >= 600 && s < 1200 ? 1 : 0; });
    EXPECT_EQ(result.out.find("Verifying"), std::string::npos) << result.out;
    expect_lines(drive, result, 2, "AccurateRip track 2: accurately ripped, confidence 3\n");
}

// The first track's checksum leaves out its first 2939 samples, sectors 0
// to 4 (the last of sector 4 counts): those are read twice. Sector 0 has
// 599 others read after it, past the cache of 400: nothing more is read.
// The last track's leaves out its last 2940, sectors 1495 to 1499: read
// last, they need the cache pushed out, 4 after 1495 in the first pass, so
// 396 more, the nearest before the track: 804 to 1199.
TEST_F(DatabaseVerifiedCopy, TheSectorsTheChecksumLeavesOutAreReadTwice) {
    const struct {
        int track;
        int twice_first, twice_end; // read twice
        int once_first, once_end;   // read once, the track and the cache's push
    } cases[] = {{1, 0, 5, 5, 600}, {3, 1495, 1500, 804, 1495}};
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(kTracks, kToc);
        const Sums sums = disc_sums(drive, c.track, 0);
        const std::string entries =
            c.track == 1 ? entry(2, sums.v1) + nothing() + nothing() : nothing() + nothing() + entry(2, sums.v1);
        write_file(drive.directory + "/db.bin", response_head() + entries);
        const std::string number = std::to_string(c.track);
        const ChildResult result = run_korvex_on_drive(drive, {"g", number, "v", "r", "db.bin"});
        EXPECT_EQ(result.exit_code, 0) << result.out;
        EXPECT_TRUE(wave_data(drive, c.track) ==
                    bin_sectors(drive, kStarts[c.track - 1], kStarts[c.track] - kStarts[c.track - 1]));
        expect_disc_reads(drive, [&c](int s) {
            return s >= c.twice_first && s < c.twice_end ? 2 : s >= c.once_first && s < c.once_end ? 1 : 0;
        });
        expect_lines(drive, result, c.track, "AccurateRip track " + number + ": accurately ripped, confidence 2\n");
    }
}

// A drive of read offset 6, corrected by `o 6`: the copy's word w is the
// drive's sample w + 6, byte 4 w + 24. Track 1 leaves out words 0 to 2938,
// up to byte 11779, in drive sector 5 (bytes 11760 on): sectors 0 to 5 are
// read twice, and its last 6 words come from sector 600. Track 2 counts all
// its words, those of sector 1200 too: each of 600 to 1200 is read once.
TEST_F(DatabaseVerifiedCopy, WithAReadOffsetTheSectorsHoldingWordsLeftOutAreReadTwice) {
    const struct {
        int track;
        int twice_end; // sectors [first, twice_end) read twice
        int first, end;
    } cases[] = {{1, 6, 0, 601}, {2, 600, 600, 1201}};
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(kTracks, kToc + "read-offset 6\n");
        const Sums sums = disc_sums(drive, c.track, 0);
        const std::string entries =
            c.track == 1 ? entry(1, sums.v2) + nothing() + nothing() : nothing() + entry(1, sums.v2) + nothing();
        write_file(drive.directory + "/db.bin", response_head() + entries);
        const std::string number = std::to_string(c.track);
        const ChildResult result = run_korvex_on_drive(drive, {"o", "6", "g", number, "v", "r", "db.bin"});
        EXPECT_EQ(result.exit_code, 0) << result.out;
        EXPECT_TRUE(wave_data(drive, c.track) == bin_sectors(drive, kStarts[c.track - 1], 600)) << number;
        expect_disc_reads(drive, [&c](int s) {
            return s >= c.first && s < c.twice_end ? 2 : s >= c.first && s < c.end ? 1 : 0;
        });
        expect_lines(drive, result, c.track, "AccurateRip track " + number + ": accurately ripped, confidence 1\n");
    }
}

// A whole-disc run with the last track missing from the file: tracks 1 and 2
// are read once (track 1's sectors 0 to 4 twice), track 3 twice. Being
// shorter than the cache, it has the 101 sectors before it, 1099 to 1199,
// read between its passes; the ten sectors before it that the search for
// another pressing reads after the copy are among those: the cache answers.
TEST_F(DatabaseVerifiedCopy, InAWholeDiscRunOnlyTheTrackTheFileLacksIsReadTwice) {
    const SimulatedDrive drive = simulate_drive(kTracks, kToc);
    write_file(drive.directory + "/db.bin",
               response_head() + entry(6, disc_sums(drive, 1, 0).v1) + entry(6, disc_sums(drive, 2, 0).v2) + nothing());
    const ChildResult result = run_korvex_on_drive(drive, {"a", "v", "r", "db.bin"});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    for (int t = 1; t <= 3; ++t) {
        EXPECT_TRUE(wave_data(drive, t) == bin_sectors(drive, kStarts[t - 1], kStarts[t] - kStarts[t - 1])) << t;
    }
    expect_disc_reads(drive, [](int s) { return s < 5 || s >= 1099 ? 2 : 1; });
    for (const char* line : {"AccurateRip track 1: accurately ripped, confidence 6\n",
                             "AccurateRip track 2: accurately ripped, confidence 6\n",
                             "AccurateRip track 3: no match among 1 responses\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    }
    // The log's Test CRC is the first reading's, read once or twice: on a
    // clean disc the WAV's own, as zlib has it.
    const std::string log = read_file(drive.directory + "/Disc.log");
    for (int t = 1; t <= 3; ++t) {
        const std::string test_crc = "  Test CRC " + crc32_line(wave_data(drive, t)).substr(6);
        EXPECT_NE(log.find(test_crc), std::string::npos) << t << "\n" << log;
    }
}

// No response holds the track's sums (or a response holds it with
// confidence 0): the copy goes on as without the file, every sector read
// twice. Sector 600 has 599 read after it: nothing more.
TEST_F(DatabaseVerifiedCopy, ATrackTheFileDoesNotHoldIsReadTwice) {
    const struct {
        std::uint8_t confidence;
        std::uint32_t change;
        const char* line;
    } cases[] = {{4, 1, "AccurateRip track 2: no match among 1 responses\n"},
                 {0, 0, "AccurateRip track 2: no match among 0 responses\n"}};
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(kTracks, kToc);
        write_file(drive.directory + "/db.bin",
                   response_head() + nothing() + entry(c.confidence, disc_sums(drive, 2, 0).v2 + c.change) + nothing());
        const ChildResult result = run_korvex_on_drive(drive, {"g", "2", "v", "r", "db.bin"});
        EXPECT_EQ(result.exit_code, 0) << result.out;
        EXPECT_TRUE(wave_data(drive, 2) == bin_sectors(drive, 600, 600));
        expect_disc_reads(drive, [](int s) { return s >= 600 && s < 1200 ? 2 : 0; });
        EXPECT_NE(result.out.find("Verifying track 2"), std::string::npos) << result.out;
        expect_lines(drive, result, 2, c.line);
    }
}

// Sector 700 reads wrong once: the first read's sums are not the file's, so
// the second pass reads it right, a third reading agrees (it has 499 others
// after it, past the cache), and the copy is the disc's, as the file says.
TEST_F(DatabaseVerifiedCopy, AWrongReadingGoesOnToTheSecondPassAndIsMended) {
    for (const char* knob : {"wrong-reads 700 1\n", "c2-wrong-reads 700 1\n"}) {
        const SimulatedDrive drive = simulate_drive(kTracks, kToc + knob);
        write_file(drive.directory + "/db.bin",
                   response_head() + nothing() + entry(5, disc_sums(drive, 2, 0).v1) + nothing());
        const ChildResult result = run_korvex_on_drive(drive, {"g", "2", "v", "r", "db.bin"});
        EXPECT_EQ(result.exit_code, 0) << knob << result.out;
        EXPECT_TRUE(wave_data(drive, 2) == bin_sectors(drive, 600, 600)) << knob;
        expect_disc_reads(drive, [](int s) { return s == 700 ? 3 : s >= 600 && s < 1200 ? 2 : 0; });
        expect_lines(drive, result, 2, "AccurateRip track 2: accurately ripped, confidence 5\n");
    }
}

// A match at another pressing's offset proves the shifted samples, not the
// copy's: the copy goes on to its second pass (sector 0 has 599 after it:
// nothing more), and the line tells the pressing. Track 1's own samples
// serve the shift of -700, its first 2939 not counted.
TEST_F(DatabaseVerifiedCopy, AMatchOnlyAtAnotherPressingsOffsetReadsTwice) {
    const SimulatedDrive drive = simulate_drive(kTracks, kToc);
    write_file(drive.directory + "/db.bin", response_head() +
                                                entry(2, disc_sums(drive, 1, -700).v2, frame_450(drive, 1, -700)) +
                                                nothing() + nothing());
    const ChildResult result = run_korvex_on_drive(drive, {"g", "1", "v", "r", "db.bin"});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_TRUE(wave_data(drive, 1) == bin_sectors(drive, 0, 600));
    expect_disc_reads(drive, [](int s) { return s < 600 ? 2 : 0; });
    expect_lines(drive, result, 1, "AccurateRip track 1: accurately ripped with pressing offset -700, confidence 2\n");
}

} // namespace
