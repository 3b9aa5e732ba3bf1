// Copies judged by an AccurateRip database file (`r FILE`, or the disc's own
// file in the current folder), by the real program on generated images.
// The database files are written here, from the sums accuraterip-checksum
// (Debian whipper) computes of the copied WAV.
#include "tests/accuraterip_files.h"
#include "tests/disc_images.h"
#include "tests/posix/child_process.h"
#include "tests/posix/system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::uint8_t confidence;
    std::uint32_t checksum;
};

// One response as the database serves it: the track count, the two
// AccurateRip IDs and the FreeDB ID, then a confidence, the checksum and a
// frame-450 checksum (here 0) a track.
std::string response(std::uint32_t sum, std::uint32_t weighted, std::uint32_t freedb,
                     const std::vector<Entry>& entries) {
    std::string bytes(1, static_cast<char>(entries.size()));
    bytes += le32(sum) + le32(weighted) + le32(freedb);
    for (const Entry& e : entries) {
        bytes += std::string(1, static_cast<char>(e.confidence)) + le32(e.checksum) + le32(0);
    }
    return bytes;
}

// Tracks at 0, 225, 555, the lead-out at 655: 0 + 225 + 555 + 655 = 0x59b;
// 1 + 225 * 2 + 555 * 3 + 655 * 4 = 0x1280; FreeDB 0x10000803 (starts at
// 2, 5, 9 s: digit sum 16; 8 s long; 3 tracks).
std::string our_response(const std::vector<Entry>& entries) {
    return response(0x59b, 0x1280, 0x10000803, entries);
}
const char* const kOwnName = "dBAR-003-0000059b-00001280-10000803.bin";

std::string without_thruput(const std::string& out) {
    return std::regex_replace(out, std::regex(R"(Thruput [0-9]+\.[0-9]{2} KB)"), "Thruput - KB");
}

class AccurateRipCopy : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tool_installed(kReference)) {
            GTEST_SKIP() << "accuraterip-checksum (Debian whipper) is not installed";
        }
        directory = make_temp_directory();
        make_disc(directory, "disc", {"audio:225:dcp", "audio:330", "audio:100"}, {"--noise"});
        for (int track = 1; track <= 3; ++track) {
            const std::string number = std::to_string(track);
            plain[track - 1] = run_korvex_program({"disc.cue", "g", number}, directory);
            ASSERT_EQ(plain[track - 1].exit_code, 0) << plain[track - 1].out;
            sums[track - 1] = reference_sums(directory, wave_name(track), track, 3);
            files[track - 1] = read_file(directory + "/" + wave_name(track));
            std::remove((directory + "/" + wave_name(track)).c_str());
        }
    }

    static std::string wave_name(int track) {
        return "Track" + std::to_string(track) + ".Wav";
    }

    bool wave_exists(int track) const {
        return path_present(directory + "/" + wave_name(track));
    }

    static bool path_present(const std::string& path) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file != nullptr) {
            std::fclose(file);
        }
        return file != nullptr;
    }

    std::string directory;
    ChildResult plain[3];
    Sums sums[3];
    std::string files[3];
};

// A copy whose v1 or v2 sum a response holds for the track is accurately
// ripped; the confidence adds up every response that matches, v1 and v2
// alike; a matching response of confidence 0 and one of another sum add
// nothing. The line comes last, after the figure lines with `v`.
TEST_F(AccurateRipCopy, TellsAnAccurateCopyWithTheConfidenceOfEveryMatch) {
    for (int track = 1; track <= 3; ++track) {
        const std::string number = std::to_string(track);
        std::vector<Entry> by_v1(3, Entry{50, 0x01020304});
        std::vector<Entry> by_v2 = by_v1;
        std::vector<Entry> zero = by_v1;
        std::vector<Entry> other = by_v1;
        by_v1[track - 1] = Entry{3, sums[track - 1].v1};
        by_v2[track - 1] = Entry{4, sums[track - 1].v2};
        zero[track - 1] = Entry{0, sums[track - 1].v1};
        other[track - 1] = Entry{9, sums[track - 1].v1 ^ 1};
        write_file(directory + "/db.bin",
                   our_response(by_v1) + our_response(zero) + our_response(other) + our_response(by_v2));
        const std::string line = "AccurateRip track " + number + ": accurately ripped, confidence 7\n";

        const ChildResult judged = run_korvex_program({"disc.cue", "g", number, "r", "db.bin"}, directory);
        EXPECT_EQ(judged.exit_code, 0) << judged.out;
        EXPECT_EQ(without_thruput(judged.out), without_thruput(plain[track - 1].out) + line);
        EXPECT_TRUE(read_file(directory + "/" + wave_name(track)) == files[track - 1]) << "track " << number;
        std::remove((directory + "/" + wave_name(track)).c_str());

        const ChildResult verified = run_korvex_program({"disc.cue", "v", "R", "db.bin", "g", number}, directory);
        EXPECT_EQ(verified.exit_code, 0) << verified.out;
        ASSERT_GT(verified.out.size(), line.size());
        EXPECT_EQ(verified.out.substr(verified.out.size() - line.size()), line) << verified.out;
        EXPECT_NE(verified.out.find("AccurateRip disc 003-0000059b-00001280-10000803\n" + line), std::string::npos)
            << verified.out;
        std::remove((directory + "/" + wave_name(track)).c_str());
    }
}

// No response holds the copy's sums: the line counts the responses that
// hold the track with a confidence above 0.
TEST_F(AccurateRipCopy, TellsACopyNoResponseMatches) {
    const Sums s = sums[1];
    write_file(directory + "/db.bin", our_response({{5, s.v1}, {5, s.v1 + 1}, {5, s.v2}}) +
                                          our_response({{6, s.v1}, {0, s.v1}, {6, s.v2}}) +
                                          our_response({{2, s.v1}, {7, s.v2 - 1}, {2, s.v2}}));
    const ChildResult judged = run_korvex_program({"disc.cue", "g", "2", "r", "db.bin"}, directory);
    EXPECT_EQ(judged.exit_code, 0) << judged.out;
    EXPECT_EQ(without_thruput(judged.out),
              without_thruput(plain[1].out) + "AccurateRip track 2: no match among 2 responses\n");
}

// Without `r` the disc's own file in the current folder is read; without
// one, no line.
TEST_F(AccurateRipCopy, ReadsTheDiscsOwnFileInTheFolder) {
    const ChildResult none = run_korvex_program({"disc.cue", "g", "3"}, directory);
    EXPECT_EQ(none.out.find("AccurateRip"), std::string::npos) << none.out;
    std::remove((directory + "/" + wave_name(3)).c_str());
    write_file(directory + "/" + kOwnName, our_response({{1, 0}, {1, 0}, {11, sums[2].v2}}));
    const ChildResult judged = run_korvex_program({"disc.cue", "g", "3"}, directory);
    EXPECT_EQ(judged.exit_code, 0) << judged.out;
    EXPECT_EQ(without_thruput(judged.out),
              without_thruput(plain[2].out) + "AccurateRip track 3: accurately ripped, confidence 11\n");
}

// `a` judges every track after its copy.
TEST_F(AccurateRipCopy, JudgesEveryTrackOfAWholeDiscCopy) {
    write_file(directory + "/db.bin", our_response({{2, sums[0].v1}, {3, 0}, {4, sums[2].v2}}));
    const ChildResult run = run_korvex_program({"disc.cue", "a", "r", "db.bin"}, directory);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    const std::string lines[] = {"AccurateRip track 1: accurately ripped, confidence 2\n",
                                 "AccurateRip track 2: no match among 1 responses\n",
                                 "AccurateRip track 3: accurately ripped, confidence 4\n"};
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = run.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << run.out;
        at = found + line.size();
    }
    EXPECT_EQ(run.out.substr(at), "Disc.cue written for 3 tracks.\n");

    // The log keeps each line under its track, and counts the matches.
    const std::string log = read_file(directory + "/Disc.log");
    at = 0;
    for (int track = 1; track <= 3; ++track) {
        const std::size_t found = log.find("Track " + std::to_string(track) + ": ", at);
        ASSERT_NE(found, std::string::npos) << log;
        const std::size_t line = log.find("  " + lines[track - 1], found);
        ASSERT_NE(line, std::string::npos) << log;
        EXPECT_EQ(log.find("\n\n", found), line + 2 + lines[track - 1].size() - 1) << "the track's last line";
        at = line;
    }
    EXPECT_NE(log.find("\nSummary: 3 tracks copied, 2 accurately ripped\n", at), std::string::npos) << log;
}

// A file that cannot be read, is not whole responses, or is another disc's
// (whipper's test file of a two-track disc) ends the run with its line and
// status 1 before any file is written; the disc's own file in the folder
// too.
TEST_F(AccurateRipCopy, RefusesAFileItCannotJudgeBy) {
    const std::string whole = our_response({{1, 2}, {3, 4}, {5, 6}});
    write_file(directory + "/cut.bin", whole.substr(0, whole.size() - 1));
    write_file(directory + "/longer.bin", whole + whole.substr(0, 13));
    write_file(directory + "/other.bin",
               read_file(std::string(KORVEX_TEST_DATA) + "/dBAR-002-0000f21c-00027ef8-05021002.bin"));
    write_file(directory + "/empty.bin", "");
    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"g", "1", "r", "missing.bin"}, "Error: Could not open 'missing.bin' for reading.\n"},
        {{"g", "1", "r", "."}, "Error: Could not open '.' for reading.\n"},
        {{"g", "1", "r", "cut.bin"}, "Error: cut.bin is no AccurateRip database file.\n"},
        {{"a", "r", "longer.bin"}, "Error: longer.bin is no AccurateRip database file.\n"},
        {{"g", "2", "r", "empty.bin"}, "Error: empty.bin is no AccurateRip database file.\n"},
        {{"g", "1", "v", "r", "other.bin"},
         "Error: other.bin is the AccurateRip file of disc 002-0000f21c-00027ef8-05021002, not of this disc "
         "(003-0000059b-00001280-10000803).\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"disc.cue"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ChildResult run = run_korvex_program(arguments, directory);
        EXPECT_EQ(run.out, kBanner + c.line) << c.line;
        EXPECT_EQ(run.exit_code, 1) << c.line;
        for (int track = 1; track <= 3; ++track) {
            EXPECT_FALSE(wave_exists(track)) << c.line;
        }
        EXPECT_FALSE(path_present(directory + "/Disc.cue")) << c.line;
    }
    write_file(directory + "/" + kOwnName, whole.substr(1));
    const ChildResult own = run_korvex_program({"disc.cue", "g", "1"}, directory);
    EXPECT_EQ(own.out, kBanner + "Error: " + kOwnName + " is no AccurateRip database file.\n");
    EXPECT_EQ(own.exit_code, 1);
    EXPECT_FALSE(wave_exists(1));
}

// A data track between the audio tracks has no place in the responses: the
// last track is the second audio track there.
TEST(AccurateRipCopyMixed, CountsTheAudioTracksOnly) {
    if (!tool_installed(kReference)) {
        GTEST_SKIP() << "accuraterip-checksum (Debian whipper) is not installed";
    }
    const std::string directory = make_temp_directory();
    make_disc(directory, "disc", {"audio:300", "mode1:300", "audio:200"}, {"--noise"});
    ASSERT_EQ(run_korvex_program({"disc.cue", "g", "3"}, directory).exit_code, 0);
    const Sums s = reference_sums(directory, "Track3.Wav", 2, 2);
    std::remove((directory + "/Track3.Wav").c_str());
    // Audio starts 0 and 600, the lead-out at 800: 1400 = 0x578, 1 + 1200 +
    // 2400 = 3601 = 0xe11; FreeDB: starts at 2, 6, 10 s (digit sum 9), 10 s long,
    // 3 tracks: 0x09000a03.
    const std::string bytes = response(0x578, 0xe11, 0x09000a03, {{8, 0}, {6, s.v1}}) +
                              response(0x578, 0xe11, 0x09000a03, {{9, s.v1}, {1, 0}});
    write_file(directory + "/db.bin", bytes);
    const ChildResult run = run_korvex_program({"disc.cue", "g", "3", "r", "db.bin"}, directory);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find("\nAccurateRip track 3: accurately ripped, confidence 6\n"), std::string::npos) << run.out;
}

} // namespace
