// Copies of another pressing of a disc judged by the database file: the
// copy's samples shifted, found where the responses' frame-450 checksums
// point, by the real program on generated images. The entries are built from
// the image's own samples shifted, summed by accuraterip-checksum.
#include "tests/accuraterip_files.h"
#include "tests/disc_images.h"
#include "tests/posix/child_process.h"
#include "tests/posix/system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Another pressing of a disc: its tracks' samples the image's, shifted.
class PressingOffset : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tool_installed(kReference)) {
            GTEST_SKIP() << "accuraterip-checksum (Debian whipper) is not installed";
        }
        directory = make_temp_directory();
        make_disc(directory, "disc", {"audio:600", "audio:700", "audio:600"}, {"--noise"});
        bin = read_file(directory + "/disc.bin");
    }

    // What a drive reads of track t of the other pressing: word i is the
    // image's word start * 588 + shift + i, silence outside the image (the
    // first track's first 2939 words and the last's last 2940 do not
    // count). Its v1 and v2 sums by the tool.
    Sums pressing_sums(int t, int shift) {
        const std::int64_t first = (std::int64_t{starts[t - 1]} * 588 + shift) * 4;
        const std::int64_t end = first + std::int64_t{starts[t] - starts[t - 1]} * 2352;
        std::string data;
        for (std::int64_t at = first; at < end; at += 4) {
            const bool inside = at >= 0 && at + 4 <= static_cast<std::int64_t>(bin.size());
            data += inside ? bin.substr(static_cast<std::size_t>(at), 4) : std::string(4, '\0');
        }
        write_file(directory + "/pressing.wav", wave_of(data));
        return reference_sums(directory, "pressing.wav", t, 3);
    }

    // Its frame-450 checksum by hand: word k of the track's frame 450 (from
    // 0) times k + 1, modulo 2^32.
    std::uint32_t pressing_frame_450(int t, int shift) const {
        const std::int64_t first = std::int64_t{starts[t - 1]} * 588 + shift + 450 * 588;
        std::uint32_t sum = 0;
        for (std::uint32_t k = 0; k < 588; ++k) {
            const auto at = static_cast<std::size_t>((first + k) * 4);
            const std::uint32_t word = static_cast<std::uint8_t>(bin[at]) |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(bin[at + 1])) << 8 |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(bin[at + 2])) << 16 |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(bin[at + 3])) << 24;
            sum += word * (k + 1);
        }
        return sum;
    }

    // One track's entry of the other pressing: its v1 or v2 sum.
    std::string entry(std::uint8_t confidence, int t, int shift, bool v2, std::uint32_t checksum_change = 0) {
        const Sums sums = pressing_sums(t, shift);
        return std::string(1, static_cast<char>(confidence)) + le32((v2 ? sums.v2 : sums.v1) + checksum_change) +
               le32(pressing_frame_450(t, shift));
    }

    // A response of this disc: 0 + 600 + 1300 + 1900 = 3800 = 0xed8;
    // 1 + 600 * 2 + 1300 * 3 + 1900 * 4 = 12701 = 0x319d; FreeDB: starts
    // at 2, 10, 19 s (digit sums 2 + 1 + 10 = 13), 27 s less 2 long, 3
    // tracks: 0x0d001903.
    static std::string head() {
        return std::string(1, '\x03') + le32(0xed8) + le32(0x319d) + le32(0x0d001903);
    }

    // An entry that matches nothing, at no shift.
    static std::string nothing() {
        return std::string(1, '\x01') + le32(0x5eed) + le32(0x5eed);
    }

    std::string run_line(const std::vector<std::string>& arguments, int track) const {
        std::vector<std::string> words{"disc.cue"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        const ChildResult run = run_korvex_program(words, directory);
        EXPECT_EQ(run.exit_code, 0) << run.out;
        const std::string start = "AccurateRip track " + std::to_string(track) + ": ";
        const std::size_t at = run.out.find(start);
        for (int t = 1; t <= 3; ++t) {
            std::remove((directory + "/" + "Track" + std::to_string(t) + ".Wav").c_str());
        }
        std::remove((directory + "/Disc.cue").c_str());
        std::remove((directory + "/Disc.log").c_str());
        return at == std::string::npos ? run.out : run.out.substr(at, run.out.find('\n', at) - at + 1);
    }

    std::string directory;
    std::string bin;
    const int starts[4] = {0, 600, 1300, 1900};
};

// A whole-disc run finds each track's pressing, the nearest shift first: a
// track's own samples serve the first track's -700 and the last's +2000;
// the middle track's +13 takes 13 samples of the next track. A single
// track's run has no neighbours: there the middle track matches nothing.
TEST_F(PressingOffset, AWholeDiscRunFindsTheShiftOfAnotherPressing) {
    write_file(directory + "/db.bin", head() + entry(3, 1, -700, false) + entry(5, 2, 13, true) +
                                          entry(4, 3, 2000, true) + head() + nothing() + entry(2, 2, 13, false) +
                                          nothing());
    EXPECT_EQ(run_line({"a", "r", "db.bin"}, 1),
              "AccurateRip track 1: accurately ripped with pressing offset -700, confidence 3\n");
    EXPECT_EQ(run_line({"a", "r", "db.bin"}, 2),
              "AccurateRip track 2: accurately ripped with pressing offset +13, confidence 7\n");
    EXPECT_EQ(run_line({"a", "r", "db.bin"}, 3),
              "AccurateRip track 3: accurately ripped with pressing offset +2000, confidence 4\n");
    EXPECT_EQ(run_line({"g", "1", "r", "db.bin"}, 1),
              "AccurateRip track 1: accurately ripped with pressing offset -700, confidence 3\n");
    EXPECT_EQ(run_line({"g", "2", "r", "db.bin"}, 2), "AccurateRip track 2: no match among 2 responses\n");
}

// The search reaches ten sectors either way and no further; a frame-450
// checksum that points to a shift where the track's sum does not match is
// no match.
TEST_F(PressingOffset, SearchesTenSectorsEitherWayAndTrustsOnlyTheWholeSum) {
    const struct {
        int shift;
        std::uint32_t change;
        const char* line;
    } cases[] = {
        {5880, 0, "AccurateRip track 2: accurately ripped with pressing offset +5880, confidence 6\n"},
        {-5880, 0, "AccurateRip track 2: accurately ripped with pressing offset -5880, confidence 6\n"},
        {5881, 0, "AccurateRip track 2: no match among 1 responses\n"},
        {-5881, 0, "AccurateRip track 2: no match among 1 responses\n"},
        {-1, 1, "AccurateRip track 2: no match among 1 responses\n"},
    };
    for (const auto& c : cases) {
        write_file(directory + "/db.bin", head() + nothing() + entry(6, 2, c.shift, true, c.change) + nothing());
        EXPECT_EQ(run_line({"a", "r", "db.bin"}, 2), c.line) << c.shift;
    }
}

// The shift is the copy's own: with `o 3000` the last track's copy holds
// the image's samples from 3000 on, so the pressing 2900 samples late is
// -100 from it (its first 100 samples read as the neighbours of a
// whole-disc run); one 3010 late would take samples past the lead-out, which
// the copy holds as silence the drive never read: no match.
TEST_F(PressingOffset, CountsOnlySamplesTheDriveRead) {
    write_file(directory + "/db.bin", head() + nothing() + nothing() + entry(8, 3, 2900, false));
    EXPECT_EQ(run_line({"a", "o", "3000", "r", "db.bin"}, 3),
              "AccurateRip track 3: accurately ripped with pressing offset -100, confidence 8\n");
    write_file(directory + "/db.bin", head() + nothing() + nothing() + entry(8, 3, 3010, false));
    EXPECT_EQ(run_line({"a", "o", "3000", "r", "db.bin"}, 3), "AccurateRip track 3: no match among 1 responses\n");
}

} // namespace
