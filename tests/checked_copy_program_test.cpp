// Checked copies by the real program from generated images: `o` moves the
// copy by a read offset, silence past the image's ends; `v` reads the image
// once and prints the copy's CRC32 and AccurateRip figures.
#include "tests/copy_figures.h"
#include "tests/disc_images.h"
#include "tests/offset_samples.h"
#include "tests/posix/pseudo_terminal.h"
#include "tests/posix/system.h"
#include "tests/wave_check.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// What a run printed, its throughput figure (which varies) taken out.
std::string without_thruput(const std::string& out) {
    return std::regex_replace(out, std::regex(R"(Thruput [0-9]+\.[0-9]{2} KB)"), "Thruput - KB");
}

class CheckedCopyProgram : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
        // Noise: every sample differs from its neighbours, so a shift by one shows.
        make_disc(directory, "disc", {"audio:225:dcp", "audio:330", "audio:100"}, {"--noise"});
        bin = read_file(directory + "/disc.bin");
    }

    std::string wave(int track) const {
        return read_file(directory + "/Track" + std::to_string(track) + ".Wav");
    }

    std::string directory;
    std::string bin;
    // The tracks' sectors [start, end); the lead-out at 655.
    const struct { int start, end; } tracks[3] = {{0, 225}, {225, 555}, {555, 655}};
};

// The copy holds the image's samples from start * 588 + K to end * 588 + K,
// silence before sector 0 and from the lead-out on; it prints what the copy
// without `o` prints, also where the sector behind the track that a part of
// a sector needs is a read of its own (s 25: tracks 1 and 3 are 9 and 4
// reads of 25).
TEST_F(CheckedCopyProgram, AReadOffsetMovesTheCopyByItsSamples) {
    for (const char* per_read : {"27", "25"}) {
        for (int track = 1; track <= 3; ++track) {
            const std::string number = std::to_string(track);
            const ChildResult plain = run_korvex_program({"disc.cue", "s", per_read, "g", number}, directory);
            ASSERT_EQ(plain.exit_code, 0) << plain.out;
            const std::size_t plain_size = wave(track).size();
            for (const int offset : {6, -6, 588 + 6, -1176}) {
                const std::string shown = "track " + number + " s " + per_read + " o " + std::to_string(offset);
                std::remove((directory + "/Track" + number + ".Wav").c_str());
                const ChildResult moved = run_korvex_program(
                    {"disc.cue", "s", per_read, "o", std::to_string(offset), "g", number}, directory);
                EXPECT_EQ(moved.exit_code, 0) << shown << moved.out;
                EXPECT_EQ(without_thruput(moved.out), without_thruput(plain.out)) << shown;
                const auto& t = tracks[track - 1];
                const std::int64_t first = std::int64_t{t.start} * 588 + offset;
                const std::string expected = drive_samples(bin, first, std::int64_t{t.end - t.start} * 588, 0, 0, 655);
                const std::string file = wave(track);
                EXPECT_EQ(file.size(), plain_size) << shown;
                EXPECT_EQ(wave_problem(file, expected), "") << shown;
            }
            std::remove((directory + "/Track" + number + ".Wav").c_str());
        }
    }
}

// The ends by hand: track 1 with o -6 begins with 6 samples of silence, then
// the image's first bytes; track 3 with o 6 ends with the image's last bytes
// less 6 samples, then 6 samples of silence.
TEST_F(CheckedCopyProgram, PastTheImagesEndsTheCopyIsSilence) {
    ASSERT_EQ(run_korvex_program({"disc.cue", "o", "-6", "g", "1"}, directory).exit_code, 0);
    const std::string first = wave(1).substr(44);
    EXPECT_EQ(first.substr(0, 24), std::string(24, '\0'));
    EXPECT_TRUE(first.substr(24) == bin.substr(0, 225 * 2352 - 24));
    ASSERT_EQ(run_korvex_program({"disc.cue", "o", "6", "g", "3"}, directory).exit_code, 0);
    const std::string last = wave(3).substr(44);
    EXPECT_TRUE(last.substr(0, 100 * 2352 - 24) == bin.substr(555 * 2352 + 24));
    EXPECT_EQ(last.substr(100 * 2352 - 24), std::string(24, '\0'));
}

// `v` on an image: one read ("Reading" lines only, no second pass), the copy
// as without it, then the three figure lines after the throughput.
TEST_F(CheckedCopyProgram, AVerifiedCopyOfAnImagePrintsItsFigures) {
    // Tracks at 0, 225, 555, the lead-out at 655: 0 + 225 + 555 + 655 =
    // 1435 = 0x59b; 1 * 1 + 225 * 2 + 555 * 3 + 655 * 4 = 4736 = 0x1280;
    // FreeDB: seconds (start + 150) / 75 = 2, 5, 9, digit sums 16 = 0x10,
    // lead-out 805 / 75 = 10 s less 2 s = 8, 3 tracks: 0x10000803.
    const std::string disc_line = "AccurateRip disc 003-0000059b-00001280-10000803\n";
    for (int track = 1; track <= 3; ++track) {
        const std::string number = std::to_string(track);
        const ChildResult plain = run_korvex_program({"disc.cue", "g", number}, directory);
        ASSERT_EQ(plain.exit_code, 0) << plain.out;
        const std::string plain_file = wave(track);
        std::remove((directory + "/Track" + number + ".Wav").c_str());
        const ChildResult verified = run_korvex_program({"disc.cue", "g", number, "v"}, directory);
        EXPECT_EQ(verified.exit_code, 0) << verified.out;
        EXPECT_TRUE(wave(track) == plain_file) << "track " << number;
        EXPECT_EQ(verified.out.find("Verifying"), std::string::npos) << verified.out;

        // The run's text is the plain copy's, the figure lines after it.
        const std::size_t figures = verified.out.find("CRC32 ");
        ASSERT_NE(figures, std::string::npos) << verified.out;
        EXPECT_EQ(without_thruput(verified.out.substr(0, figures)), without_thruput(plain.out));
        const std::string data = plain_file.substr(44);
        const std::string crc_line = crc32_line(data);
        const std::string lines = verified.out.substr(figures);
        EXPECT_EQ(lines.substr(0, crc_line.size()), crc_line) << "track " << number;
        EXPECT_TRUE(lines.size() >= disc_line.size() && lines.substr(lines.size() - disc_line.size()) == disc_line)
            << lines;
        const std::string ar_line = accuraterip_line(directory, "Track" + number + ".Wav", track, 3);
        if (ar_line.empty()) {
            continue;
        }
        EXPECT_EQ(lines, crc_line + ar_line + disc_line) << "track " << number;
    }
    if (!tool_installed("/usr/bin/accuraterip-checksum")) {
        GTEST_SKIP() << "accuraterip-checksum (Debian whipper) is not installed: AccurateRip sums not checked";
    }
}

// Esc stops a verified copy as any copy: a valid shorter WAV of the
// image's first sectors, status 0, and no figure lines.
TEST_F(CheckedCopyProgram, EscStopsAVerifiedCopyWithoutItsFigures) {
    make_disc(directory, "long", {"audio:3000"}, {"--noise"});
    TerminalRun run = start_on_terminal(korvex_command({"long.cue", "g", "1", "s", "1", "v"}), directory);
    ASSERT_TRUE(wait_for_text(run, "Reading track 1, sector"));
    type_keys(run, "\x1b");
    const ChildResult result = wait_for_end(run);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_NE(result.out.find("Thruput "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("CRC32"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("AccurateRip"), std::string::npos) << result.out;
    const std::string file = wave(1);
    ASSERT_GT(file.size(), 44u);
    const std::string data = file.substr(44);
    EXPECT_LT(data.size(), 3000u * 2352) << "stopped before the end";
    EXPECT_EQ(wave_problem(file, read_file(directory + "/long.bin").substr(0, data.size())), "");
}

// The offset's refusals, before any drive is opened: status 1.
TEST_F(CheckedCopyProgram, RefusesAReadOffsetItCannotTake) {
    const struct {
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {{"g", "1", "o"}, "Error: You must supply read offset.\n"},
        {{"o", "x", "g", "1"}, "Error: Converting read offset.\n"},
        {{"o", "5881", "g", "1"}, "Error: Read offset (5881) must be between -5880 and 5880.\n"},
        {{"o", "-5881", "g", "1"}, "Error: Read offset (-5881) must be between -5880 and 5880.\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"missing.cue"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ChildResult result = run_korvex_program(arguments, directory);
        EXPECT_EQ(result.out, kBanner + c.line) << c.line;
        EXPECT_EQ(result.exit_code, 1) << c.line;
    }
    // The bounds themselves are taken.
    for (const char* offset : {"5880", "-5880"}) {
        std::remove((directory + "/Track3.Wav").c_str());
        const ChildResult result = run_korvex_program({"disc.cue", "o", offset, "g", "3"}, directory);
        EXPECT_EQ(result.exit_code, 0) << offset << result.out;
    }
}

} // namespace
