// The real program on disc images that the tests make.
#include "tests/disc_images.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
        sheet = make_disc(directory, "disc", {"audio:225:dcp", "audio:330", "mode1:195"});
    }

    ChildResult run(const std::vector<std::string>& arguments) {
        return run_korvex_program(arguments, directory);
    }

    std::string directory;
    std::string sheet;
};

TEST_F(Program, ShowsTheUsageForTooFewArguments) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {sheet}}) {
        const ChildResult result = run(arguments);
        EXPECT_EQ(result.out, kBanner + kUsage);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_code, 0);
    }
}

TEST_F(Program, SurveysAnImageWithNoActionAndPrintsNothingMore) {
    for (const std::string& drive : {sheet, std::string("disc.cue"), directory + "/disc.bin"}) {
        const ChildResult result = run({drive, "x"});
        EXPECT_EQ(result.out, kBanner) << drive;
        EXPECT_EQ(result.err, "") << drive;
        EXPECT_EQ(result.exit_code, 0) << drive;
    }
}

TEST_F(Program, OpensACdrdaoTocImage) {
    const std::string toc = make_disc(directory, "other", {"audio:300:dcp", "audio:300"}, {"--toc"});
    const ChildResult result = run({toc, "x"});
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
}

TEST_F(Program, OpensALetterColonNameAsAFileOfThatName) {
    std::filesystem::create_symlink(sheet, directory + "/j:");
    const ChildResult result = run({"j:\\music", "x"});
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.exit_code, 0);
}

// Whatever is not a disc image is an invalid drive, and libcdio stays silent.
TEST_F(Program, RefusesWhatIsNoDiscImage) {
    std::ofstream(directory + "/notes.txt") << "no disc\n";
    std::ofstream(directory + "/song.wav") << "RIFF";
    std::ofstream(directory + "/album.flac") << "fLaC";
    std::ofstream(directory + "/junk.cue") << "this is no cue sheet\n\x01\x02";
    std::ofstream(directory + "/empty.cue");
    std::ofstream(directory + "/lonely.cue") << "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    std::filesystem::create_directory(directory + "/folder.cue");
    std::filesystem::create_directory(directory + "/folder");
    ASSERT_TRUE(make_fifo(directory + "/pipe.cue"));
    std::filesystem::create_symlink(directory + "/folder", directory + "/f:");
    // Each name that is a path says why on a line of its own; a drive letter
    // (f: leads to the folder, q: to nothing) keeps to the line alone.
    const std::string no_image = ": not a disc image (a .cue, .toc, .ccd, .nrg, .chd or .bin file)\n";
    const std::string a_folder = ": a folder, not a disc image or a CD drive\n";
    const struct {
        std::string drive;
        std::string reason;
    } cases[] = {
        {"missing.cue", "missing.cue: no such file\n"},
        {"notes.txt", "notes.txt" + no_image},
        {"song.wav", "song.wav" + no_image},
        {"album.flac", "album.flac" + no_image},
        {"junk.cue", "junk.cue:1: unknown keyword \"this\"\n"},
        {"empty.cue", "empty.cue: names no TRACK\n"},
        {"lonely.cue", "lonely.cue:1: no file \"gone.bin\" beside the sheet\n"},
        {"folder.cue", "folder.cue" + a_folder},
        {"folder", "folder" + a_folder},
        {"pipe.cue", "pipe.cue: not a disc image or a CD drive\n"},
        {"/dev/null", "/dev/null: not a CD drive\n"},
        {"", ""},
        {"q:", ""},
        {"f:", ""},
        {"q:\\music", ""},
    };
    for (const auto& [drive, reason] : cases) {
        const ChildResult result = run({drive, "t"});
        const std::string shown = drive.size() > 2 && drive[1] == ':' ? drive.substr(0, 2) : drive;
        EXPECT_EQ(result.out, kBanner + "Drive " + shown + " is invalid.\n" + reason) << drive;
        EXPECT_EQ(result.err, "") << drive;
        EXPECT_EQ(result.exit_code, 3) << drive;
    }
}

TEST_F(Program, RefusesAnImageThatAnotherProcessHolds) {
    const int held = lock_file(sheet);
    ASSERT_GE(held, 0);
    const ChildResult locked = run({"disc.cue", "t"});
    EXPECT_EQ(locked.out, kBanner + "Drive disc.cue is currently locked by another process.\n");
    EXPECT_EQ(locked.exit_code, 3);
    release_lock(held);
    EXPECT_EQ(run({"disc.cue", "x"}).exit_code, 0) << "free again once the holder lets go";
}

TEST_F(Program, AnswersOnlyItsOwnSignature) {
    const ChildResult result = run({sheet, "i", "CD02"});
    EXPECT_EQ(result.out, kBanner + "sys0022: IOCD_GETDRIVER error\nError: Could not find CDROM-driver.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(run({sheet, "I", "CD01"}).exit_code, 0);
}

// Argument lists built at random from option words, numbers and junk: every
// run opens with the banner, ends with one of the three statuses, and puts
// nothing on standard error (the sanitizers report there).
TEST_F(Program, SurvivesRandomArgumentLists) {
    const std::string words[] = {"t",   "T",  "g",   "G",     "i",        "I",      "s",         "S",
                                 "1",   "2",  "3",   "0",     "-1",       "27",     "28",        "99999999999",
                                 "x",   "",   " 5",  "CD01",  "CD02",     "cd0",    "-",         "+",
                                 "12a", "tg", "\t3", "CD001", "\xff\xfe", "%s%n%d", "4294967295"};
    const std::string drives[] = {"disc.cue", sheet, "missing.cue", "", "j:", "disc.bin", "/dev/null"};
    std::mt19937 random(20261222);
    for (int run_index = 0; run_index < 150; ++run_index) {
        std::vector<std::string> arguments;
        const std::size_t count = random() % 8;
        if (count > 0) {
            arguments.push_back(drives[random() % std::size(drives)]);
        }
        for (std::size_t i = 1; i < count; ++i) {
            arguments.push_back(words[random() % std::size(words)]);
        }
        // Copies land in the test's folder; keep the grab away from files.
        const ChildResult result = run(arguments);
        std::string shown;
        for (const std::string& word : arguments) {
            shown += "'" + word + "' ";
        }
        EXPECT_EQ(result.out.compare(0, kBanner.size(), kBanner), 0) << shown;
        EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1 || result.exit_code == 3)
            << shown << " ended with " << result.exit_code << " signal " << result.signal;
        EXPECT_EQ(result.err, "") << shown;
    }
}

} // namespace
