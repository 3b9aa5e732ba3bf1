// A copy ended by a signal (Ctrl-C, Ctrl-\, a SIGTERM or SIGHUP from the
// user or the system) on the simulated drive, which sends the signal at a set
// point of the copy: the process ends by the signal, the WAV file is valid
// for what reached it and the terminal has its settings back.
#include "platform/platform.h"
#include "tests/disc_images.h"
#include "tests/posix/pseudo_terminal.h"
#include "tests/simulated_drive.h"
#include "tests/wave_check.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

namespace {

// Two audio tracks: sectors 0-1499 and 1500-2099.
const std::vector<std::string> kTracks{"audio:1500", "audio:600"};
const std::string kToc = "track 1 0 0 1\ntrack 2 1500 0 1\nlead-out 1 2100\n";

struct Case {
    std::string label;
    std::vector<std::string> arguments;
    long long after_frames; // the drive's frames read before the signal comes
    int signal_number;
    bool at_terminal;
    int track;              // whose WAV the signal cuts short
    long long track_first;  // its first sector
    long long most_sectors; // the most of it read before the signal
};

ChildResult run_until_signal(const SimulatedDrive& drive, const Case& c, TerminalRun& run) {
    if (!c.at_terminal) {
        return run_korvex_on_drive(drive, c.arguments);
    }
    std::vector<std::string> arguments{kDrivePath};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    run = start_on_terminal(korvex_command(arguments), drive.directory, Job::foreground, Output::terminal,
                            drive_environment(drive));
    return wait_for_end(run);
}

TEST(EndingSignal, TheWaveFileIsValidForWhatReachedIt) {
    const Case cases[] = {
        {"SIGTERM amid track 1", {"g", "1"}, 540, SIGTERM, false, 1, 0, 540},
        {"SIGHUP amid track 1", {"g", "1"}, 810, SIGHUP, false, 1, 0, 810},
        {"SIGINT before the first read", {"g", "1"}, 0, SIGINT, false, 1, 0, 0},
        {"SIGINT amid track 1 at a terminal", {"g", "1"}, 540, SIGINT, true, 1, 0, 540},
        {"SIGHUP amid track 1 at a terminal", {"g", "1", "s", "5"}, 300, SIGHUP, true, 1, 0, 300},
        {"SIGQUIT amid track 1 at a terminal", {"g", "1"}, 270, SIGQUIT, true, 1, 0, 270},
        {"SIGTERM amid track 2 of the whole disc", {"a"}, 1500 + 270, SIGTERM, false, 2, 1500, 270},
    };
    for (const Case& c : cases) {
        const SimulatedDrive drive = simulate_drive(kTracks, kToc + "signal-after " + std::to_string(c.after_frames) +
                                                                 " " + std::to_string(c.signal_number) + "\n");
        TerminalRun run{};
        const ChildResult result = run_until_signal(drive, c, run);
        EXPECT_EQ(result.signal, c.signal_number) << c.label << ": " << result.out;
        EXPECT_EQ(result.out.find("Thruput"), std::string::npos) << c.label;
        const std::string name = "/Track" + std::to_string(c.track) + ".Wav";
        const std::string file = read_file(drive.directory + name);
        const std::string read_before = bin_sectors(drive, c.track_first, c.most_sectors);
        EXPECT_EQ(partial_wave_problem(file, read_before), "") << c.label;
        if (c.most_sectors == 0) {
            EXPECT_EQ(file.size(), 44u) << c.label << ": a header of no data";
        } else {
            EXPECT_GT(file.size(), 44u) << c.label << ": what reached the file before the signal";
        }
        if (c.track == 2) {
            EXPECT_EQ(wave_problem(read_file(drive.directory + "/Track1.Wav"), bin_sectors(drive, 0, 1500)), "")
                << c.label << ": the track copied before";
            EXPECT_FALSE(std::filesystem::exists(drive.directory + "/Disc.cue")) << c.label;
        }
        if (c.at_terminal) {
            EXPECT_TRUE(run.settings_at_end == run.settings_at_start) << c.label;
        }
    }
}

// Ctrl-C and Ctrl-\\ typed, a SIGTERM or SIGHUP from elsewhere, during a copy
// of an image at a terminal. By sector 60 more than the write buffer holds
// has been written out.
TEST(EndingSignal, AtATerminalEachSignalEndsTheCopyAndGivesTheTerminalBack) {
    const std::string directory = make_temp_directory();
    make_disc(directory, "long", {"audio:3000"});
    const std::string track = read_file(directory + "/long.bin");
    struct Keys {
        std::string keys;
        int sent;
        int signal_number;
    };
    const Keys cases[] = {{"\x03", 0, SIGINT}, {"\x1c", 0, SIGQUIT}, {"", SIGTERM, SIGTERM}, {"", SIGHUP, SIGHUP}};
    for (const Keys& c : cases) {
        std::remove((directory + "/Track1.Wav").c_str());
        TerminalRun run = start_on_terminal(korvex_command({"long.cue", "g", "1", "s", "1"}), directory);
        const TerminalSettings before = run.settings_at_start;
        ASSERT_TRUE(wait_for_text(run, "Reading track 1, sector      60,"));
        EXPECT_FALSE(terminal_settings(run) == before) << "keys are read one at a time during the copy";
        if (c.sent != 0) {
            signal_program(run, c.sent);
        } else {
            type_keys(run, c.keys);
        }
        const ChildResult result = wait_for_end(run);
        const std::string shown = "signal " + std::to_string(c.signal_number);
        EXPECT_EQ(result.signal, c.signal_number) << shown;
        EXPECT_EQ(result.out.find("Thruput"), std::string::npos) << shown;
        const std::string file = read_file(directory + "/Track1.Wav");
        EXPECT_EQ(partial_wave_problem(file, track), "") << shown;
        EXPECT_GT(file.size(), 44u) << shown;
        EXPECT_LT(file.size(), 44 + track.size()) << shown;
        EXPECT_TRUE(run.settings_at_end == before) << shown;
    }
}

} // namespace
