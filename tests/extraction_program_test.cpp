// Copies by the real program from generated images, at a terminal and without one.
#include "platform/little_endian.h"
#include "platform/platform.h"
#include "tests/disc_images.h"
#include "tests/posix/pseudo_terminal.h"
#include "tests/wave_check.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

namespace {

// What a terminal shows of the program's text: its line feeds become CR LF.
std::string on_terminal(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return shown;
}

class ExtractionProgram : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
        sheet = make_disc(directory, "disc", {"audio:225:dcp", "audio:330", "mode1:195"});
        image = read_file(directory + "/disc.bin");
    }

    // The image's bytes of sectors [first, end).
    std::string sectors(std::size_t first, std::size_t end) const {
        return image.substr(first * CDROM_RAW_SECTOR_BYTES, (end - first) * CDROM_RAW_SECTOR_BYTES);
    }

    // Starts a copy of a track of disc.cue whose file exists, and waits at the
    // overwrite prompt until the program reads keys.
    bool start_at_prompt(const std::string& track, TerminalRun& run) {
        run = start({"disc.cue", "g", track});
        return wait_for_text(run, "Overwrite? (y/N) ") && wait_until_reading_keys(run);
    }

    TerminalRun start(const std::vector<std::string>& arguments) {
        return start_on_terminal(korvex_command(arguments), directory);
    }

    std::string directory;
    std::string sheet;
    std::string image;
};

// The same disc as a CUE sheet and as a cdrdao TOC, and a Nero image of one
// track: every track copied is the image's own sectors, byte for byte.
TEST_F(ExtractionProgram, CopiesEachTrackAsTheImageHoldsIt) {
    make_disc(directory, "other", {"audio:225:dcp", "audio:330", "mode1:195"}, {"--toc"});
    make_disc(directory, "nero", {"audio:300"}, {"--nrg"});
    struct Case {
        std::string drive;
        std::string image; // the file of the sectors
        std::vector<std::size_t> bounds;
    };
    const Case cases[] = {
        {"disc.cue", "disc.bin", {0, 225, 555, 750}},
        {"other.toc", "other.bin", {0, 225, 555, 750}},
        {"nero.nrg", "nero.nrg", {0, 300}},
    };
    for (const Case& c : cases) {
        const std::string bytes = read_file(directory + "/" + c.image);
        for (std::size_t track = 1; track < c.bounds.size(); ++track) {
            const std::string name = "Track" + std::to_string(track) + ".Wav";
            const std::string shown = c.drive + " track " + std::to_string(track);
            std::remove((directory + "/" + name).c_str());
            const ChildResult result = run_korvex_program({c.drive, "g", std::to_string(track)}, directory);
            EXPECT_EQ(result.exit_code, 0) << shown << result.out;
            EXPECT_EQ(result.err, "") << shown;
            char final_line[96];
            std::snprintf(final_line, sizeof final_line,
                          "\rReading track %zu, sector %7zu,       0 sectors left, Time left 00:00 ", track,
                          c.bounds[track]);
            EXPECT_NE(result.out.find(final_line), std::string::npos) << shown << result.out;
            EXPECT_TRUE(std::regex_search(result.out, std::regex(R"(\n\nThruput [0-9]+\.[0-9]{2} KB / Second\n$)")))
                << result.out;
            const std::size_t first = c.bounds[track - 1] * CDROM_RAW_SECTOR_BYTES;
            const std::size_t length = (c.bounds[track] - c.bounds[track - 1]) * CDROM_RAW_SECTOR_BYTES;
            EXPECT_EQ(wave_problem(read_file(directory + "/" + name), bytes.substr(first, length)), "") << shown;
        }
    }
}

TEST_F(ExtractionProgram, WithoutATerminalThePromptTakesNo) {
    std::ofstream(directory + "/Track2.Wav") << "keep";
    const ChildResult result = run_korvex_program({"disc.cue", "g", "2"}, directory);
    EXPECT_EQ(result.out, kBanner + "File 'Track2.Wav' already exist, Overwrite? (y/N) No\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(read_file(directory + "/Track2.Wav"), "keep");
}

TEST_F(ExtractionProgram, MatchesWhatBchunkWrites) {
    if (!tool_installed("/usr/bin/bchunk")) {
        GTEST_SKIP() << "bchunk (Debian bchunk) is not installed; scripts/install-deps installs it";
    }
    const std::string audio = make_disc(directory, "audio", {"audio:1000", "audio:777:dcp", "audio:3001"});
    const ChildResult split =
        run_program({"/usr/bin/bchunk", "-w", directory + "/audio.bin", audio, directory + "/bchunk"}, directory);
    ASSERT_EQ(split.exit_code, 0) << split.out << split.err;
    for (int track = 1; track <= 3; ++track) {
        ASSERT_EQ(run_korvex_program({"audio.cue", "g", std::to_string(track)}, directory).exit_code, 0);
        const std::string ours = read_file(directory + "/Track" + std::to_string(track) + ".Wav");
        char name[32];
        std::snprintf(name, sizeof name, "/bchunk%02d.wav", track);
        const std::string theirs = read_file(directory + name);
        ASSERT_GT(theirs.size(), 44u) << name;
        EXPECT_EQ(ours.size(), theirs.size()) << "track " << track;
        EXPECT_TRUE(ours.substr(44) == theirs.substr(44)) << "the audio of track " << track << " differs";
    }
}

// Esc alone, and Esc with another key close behind it (typed within one
// read of the terminal), stop the copy.
TEST_F(ExtractionProgram, EscAtTheTerminalStopsTheCopyWithAValidFile) {
    make_disc(directory, "long", {"audio:3000"});
    for (const std::string keys : {"\x1b", "\x1b\x1b", "\x1bx", "\x1b\r"}) {
        std::remove((directory + "/Track1.Wav").c_str());
        TerminalRun run = start({"long.cue", "g", "1", "s", "1"});
        ASSERT_TRUE(wait_for_text(run, "Reading track 1, sector"));
        type_keys(run, keys);
        const ChildResult result = wait_for_end(run);
        const std::string shown = keys.size() == 1 ? "Esc" : "Esc and " + std::to_string(keys[1]);
        EXPECT_EQ(result.exit_code, 0) << shown;
        EXPECT_EQ(result.err, "") << shown;
        const std::string file = read_file(directory + "/Track1.Wav");
        ASSERT_GE(file.size(), 44u) << shown;
        const std::uint32_t copied = load_le32(reinterpret_cast<const std::uint8_t*>(file.data()) + 40);
        EXPECT_EQ(copied % CDROM_RAW_SECTOR_BYTES, 0u) << shown;
        EXPECT_LT(copied, 3000u * CDROM_RAW_SECTOR_BYTES) << shown << ": stopped before the end";
        EXPECT_EQ(file.size(), 44 + copied) << shown;
        EXPECT_TRUE(file.substr(44) == read_file(directory + "/long.bin").substr(0, copied)) << shown;
        char final_line[96];
        std::snprintf(final_line, sizeof final_line, "\rReading track 1, sector %7u, %7u sectors left",
                      copied / CDROM_RAW_SECTOR_BYTES, 3000 - copied / CDROM_RAW_SECTOR_BYTES);
        EXPECT_NE(result.out.find(final_line), std::string::npos) << shown;
        EXPECT_NE(result.out.find(on_terminal("\n\nThruput ")), std::string::npos) << shown;
    }
}

TEST_F(ExtractionProgram, OtherKeysAndCursorKeysDoNotStopTheCopy) {
    make_disc(directory, "long", {"audio:2000"});
    TerminalRun run = start({"long.cue", "g", "1", "s", "1"});
    ASSERT_TRUE(wait_for_text(run, "Reading track 1, sector"));
    type_keys(run, "x");
    type_keys(run, "\x1b[A");
    type_keys(run, "\x1bOP");
    type_keys(run, "\x1b[15~");
    type_keys(run, " q");
    const ChildResult result = wait_for_end(run);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("\rReading track 1, sector    2000,       0 sectors left"), std::string::npos);
    EXPECT_EQ(wave_problem(read_file(directory + "/Track1.Wav"), read_file(directory + "/long.bin")), "");
}

TEST_F(ExtractionProgram, ThePromptAtTheTerminal) {
    struct Case {
        std::string keys;
        std::string answer;
        int status;
    };
    const Case cases[] = {
        {"y", "Yes", 0},
        {"Y", "Yes", 0},
        {"n", "No", 1},
        {"N", "No", 1},
        {"\r", "No", 1},
        {"\n", "No", 1},
        {"q\x1b[A\x1b[B7 y", "Yes", 0},
        {"\x1bOQ\x1b[6~N", "No", 1},
    };
    for (const Case& c : cases) {
        std::ofstream(directory + "/Track1.Wav") << "old";
        TerminalRun run;
        ASSERT_TRUE(start_at_prompt("1", run));
        type_keys(run, c.keys);
        const ChildResult result = wait_for_end(run);
        const std::string prompt = "File 'Track1.Wav' already exist, Overwrite? (y/N) " + c.answer + "\n";
        EXPECT_EQ(result.out.substr(0, on_terminal(kBanner + prompt).size()), on_terminal(kBanner + prompt))
            << "keys '" << c.keys << "'";
        EXPECT_EQ(result.exit_code, c.status) << "keys '" << c.keys << "'";
        if (c.status == 0) {
            EXPECT_EQ(wave_problem(read_file(directory + "/Track1.Wav"), sectors(0, 225)), "");
        } else {
            EXPECT_EQ(read_file(directory + "/Track1.Wav"), "old");
        }
    }
}

TEST_F(ExtractionProgram, ALoneEscDoesNotAnswerThePrompt) {
    std::ofstream(directory + "/Track1.Wav") << "old";
    TerminalRun run;
    ASSERT_TRUE(start_at_prompt("1", run));
    type_keys(run, "\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // long enough for a lone Esc to count as the Esc key
    type_keys(run, "n");
    const ChildResult result = wait_for_end(run);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find("(y/N) No\r\n"), std::string::npos);
}

TEST_F(ExtractionProgram, ThePromptWaitsOnAcrossCtrlZAndFg) {
    std::ofstream(directory + "/Track1.Wav") << "old";
    TerminalRun run;
    ASSERT_TRUE(start_at_prompt("1", run));
    type_keys(run, "\x1a");
    ASSERT_TRUE(wait_until_stopped(run));
    EXPECT_TRUE(terminal_settings(run) == run.settings_at_start);
    continue_in_foreground(run);
    ASSERT_TRUE(wait_until_reading_keys(run));
    type_keys(run, "y");
    const ChildResult result = wait_for_end(run);
    EXPECT_NE(result.out.find("(y/N) Yes\r\n\r\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.exit_code, 0);
}

// Whatever bears the file's name counts as existing and gets the prompt.
// After a yes, a directory, a FIFO (which has no reader) or a socket is
// refused at once; a link is followed to where it points, a device written.
TEST_F(ExtractionProgram, WhatAlreadyBearsTheName) {
    ASSERT_TRUE(std::filesystem::create_directory(directory + "/elsewhere"));
    int reader = -1; // the reading end held open while the FIFO that has one is the output
    struct Case {
        std::string kind;
        std::function<bool(const std::string&)> make;
        bool written;
    };
    const Case cases[] = {
        {"directory", [](const std::string& name) { return std::filesystem::create_directory(name); }, false},
        {"FIFO", make_fifo, false},
        {"FIFO with a reader",
         [&](const std::string& name) {
             reader = make_fifo(name) ? open_fifo_reader(name) : -1;
             return reader >= 0;
         },
         false},
        {"socket", make_socket_file, false},
        {"dangling link",
         [&](const std::string& name) {
             std::filesystem::create_symlink(directory + "/elsewhere/copy.wav", name);
             return true;
         },
         true},
        {"link to /dev/null",
         [](const std::string& name) {
             std::filesystem::create_symlink("/dev/null", name);
             return true;
         },
         true},
    };
    const std::string name = directory + "/Track1.Wav";
    const std::string prompt = "File 'Track1.Wav' already exist, Overwrite? (y/N) Yes\n\n";
    for (const Case& c : cases) {
        std::filesystem::remove_all(name);
        ASSERT_TRUE(c.make(name)) << c.kind;
        TerminalRun run;
        ASSERT_TRUE(start_at_prompt("1", run)) << c.kind;
        type_keys(run, "y");
        const ChildResult result = wait_for_end(run, 10000);
        EXPECT_EQ(result.signal, 0) << c.kind;
        if (!c.written) {
            EXPECT_EQ(result.out, on_terminal(kBanner + prompt + "Error: Could not open 'Track1.Wav' for writing.\n"))
                << c.kind;
            EXPECT_EQ(result.exit_code, 1) << c.kind;
            continue;
        }
        EXPECT_EQ(result.out.substr(0, on_terminal(kBanner + prompt).size()), on_terminal(kBanner + prompt)) << c.kind;
        EXPECT_EQ(result.exit_code, 0) << c.kind;
    }
    close_descriptor(reader);
    EXPECT_EQ(wave_problem(read_file(directory + "/elsewhere/copy.wav"), sectors(0, 225)), "")
        << "the dangling link's target";
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A full disk, as /dev/full is: the write that fails is reported, with
// status 1. Stopped by an Esc before the first read, the copy has only its
// header to write, which sits in the write buffer until the file is closed:
// the close alone fails.
TEST_F(ExtractionProgram, AFullDiskFailsTheCopyEvenAtTheClose) {
    if (!std::filesystem::is_character_file("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    struct Case {
        std::string kind;
        std::string keys; // at the overwrite prompt
    };
    const Case cases[] = {
        {"stopped before the first read", "y\x1b"},
        {"the whole track", "y"},
    };
    const std::string name = directory + "/Track1.Wav";
    const std::string message =
        on_terminal("\nError: Could not write to 'Track1.Wav'.\nMaybe the harddrive is full?\n");
    for (const Case& c : cases) {
        std::filesystem::remove_all(name);
        std::filesystem::create_symlink("/dev/full", name);
        TerminalRun run;
        ASSERT_TRUE(start_at_prompt("1", run)) << c.kind;
        type_keys(run, c.keys);
        const ChildResult result = wait_for_end(run, 10000);
        EXPECT_EQ(result.signal, 0) << c.kind;
        EXPECT_EQ(result.exit_code, 1) << c.kind;
        ASSERT_GE(result.out.size(), message.size()) << c.kind << ": " << result.out;
        EXPECT_EQ(result.out.substr(result.out.size() - message.size()), message) << c.kind;
        EXPECT_EQ(result.out.find("Thruput"), std::string::npos) << c.kind;
    }
}

TEST_F(ExtractionProgram, CtrlZGivesTheTerminalBackAndFgTakesItAgain) {
    make_disc(directory, "long", {"audio:3000"});
    TerminalRun run = start({"long.cue", "g", "1", "s", "1"});
    const TerminalSettings before = run.settings_at_start;
    ASSERT_TRUE(wait_for_text(run, "Reading track 1, sector"));
    type_keys(run, "\x1a");
    ASSERT_TRUE(wait_until_stopped(run));
    EXPECT_TRUE(terminal_settings(run) == before) << "the shell gets its terminal back while stopped";
    continue_in_foreground(run);
    // Once going again it reads keys one at a time again, so Esc still stops it.
    for (int i = 0; i < 500 && terminal_settings(run) == before; ++i) {
        wait_for_text(run, "\x01", 0, 10);
    }
    EXPECT_FALSE(terminal_settings(run) == before);
    type_keys(run, "\x1b");
    const ChildResult result = wait_for_end(run);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(run.settings_at_end == before);
}

// A background job that read the terminal, or changed its settings, would be
// stopped by the system: the copy leaves the keyboard alone and runs on.
TEST_F(ExtractionProgram, ACopyInTheBackgroundRunsToItsEnd) {
    make_disc(directory, "long", {"audio:3000"});
    TerminalRun run = start_on_terminal(korvex_command({"long.cue", "g", "1", "s", "1"}), directory, Job::background);
    ASSERT_TRUE(wait_for_text(run, "Reading track 1, sector"));
    type_keys(run, "\x1b\n"); // a line for the job in the foreground, not for the copy
    const ChildResult result = wait_for_end(run, 20000);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(wave_problem(read_file(directory + "/Track1.Wav"), read_file(directory + "/long.bin")), "");
    EXPECT_TRUE(run.settings_at_end == run.settings_at_start);
}

// At the prompt the keys are what counts: in the background the program
// waits, takes no answer for itself, and is stopped by the system once it
// reads the terminal, as any job in the background that reads it.
TEST_F(ExtractionProgram, APromptInTheBackgroundWaitsToBeBroughtForward) {
    std::ofstream(directory + "/Track1.Wav") << "old";
    TerminalRun run = start_on_terminal(korvex_command({"disc.cue", "g", "1"}), directory, Job::background);
    ASSERT_TRUE(wait_for_text(run, "Overwrite? (y/N) "));
    type_keys(run, "y\n"); // a line for the job in the foreground
    EXPECT_TRUE(wait_until_stopped(run, 5000));
    signal_program(run, SIGKILL);
    const ChildResult result = wait_for_end(run, 10000);
    EXPECT_EQ(result.out.find("No"), std::string::npos) << result.out;
    EXPECT_EQ(read_file(directory + "/Track1.Wav"), "old");
}

TEST_F(ExtractionProgram, TheNormalEndGivesTheTerminalBack) {
    TerminalRun run = start({"disc.cue", "g", "3"});
    const TerminalSettings before = run.settings_at_start;
    const ChildResult result = wait_for_end(run);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(run.settings_at_end == before);
}

} // namespace
