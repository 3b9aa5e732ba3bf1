// The real program where its output or its terminal is not the plain
// terminal: output into a pipe, a terminal that hangs up.
#include "platform/platform.h"
#include "tests/disc_images.h"
#include "tests/posix/pseudo_terminal.h"
#include "tests/wave_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

class TerminalProgram : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
        make_disc(directory, "disc", {"audio:225:dcp", "audio:330"});
        std::ofstream(directory + "/Track1.Wav") << "old";
    }

    std::string directory;
};

// As in `korvex disc.cue g 1 | tee log`: the question reaches the pipe while
// the program waits for its answer at the terminal, not at the exit.
TEST_F(TerminalProgram, TheQuestionReachesAPipeBeforeTheKeyIsAwaited) {
    TerminalRun run =
        start_on_terminal(korvex_command({"disc.cue", "g", "1"}), directory, Job::foreground, Output::pipe);
    const std::string question = kBanner + "File 'Track1.Wav' already exist, Overwrite? (y/N) ";
    EXPECT_TRUE(wait_for_piped_text(run, question, 10000)) << "shown so far: '" << run.piped_shown << "'";
    type_keys(run, "y");
    const ChildResult result = wait_for_end(run);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(run.piped_shown.substr(0, question.size() + 5), question + "Yes\n\n");
    const std::string image = read_file(directory + "/disc.bin");
    EXPECT_EQ(wave_problem(read_file(directory + "/Track1.Wav"), image.substr(0, 225 * CDROM_RAW_SECTOR_BYTES)), "");
}

// A terminal that hangs up while the question waits (the window closed, the
// line gone; the run immune to the hang-up, as under nohup) ends the input:
// that is Enter, the default No, and never a key that is ignored.
TEST_F(TerminalProgram, ATerminalThatHangsUpAtTheQuestionAnswersNo) {
    TerminalRun run = start_on_terminal(korvex_command({"disc.cue", "g", "1"}), directory, Job::foreground_nohup);
    ASSERT_TRUE(wait_for_text(run, "Overwrite? (y/N) "));
    ASSERT_TRUE(wait_until_reading_keys(run));
    hang_up(run);
    const ChildResult result = wait_for_end(run, 10000);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(read_file(directory + "/Track1.Wav"), "old");
}

// A terminal that hangs up during a copy gives no key, and its end of input
// is no Esc: the copy runs on to the end of the track.
TEST_F(TerminalProgram, ATerminalThatHangsUpDuringACopyLetsItFinish) {
    make_disc(directory, "long", {"audio:3000"});
    std::remove((directory + "/Track1.Wav").c_str());
    TerminalRun run =
        start_on_terminal(korvex_command({"long.cue", "g", "1", "s", "1"}), directory, Job::foreground_nohup);
    ASSERT_TRUE(wait_for_text(run, "Reading track 1, sector      60,")) << run.shown;
    hang_up(run);
    const ChildResult result = wait_for_end(run);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(wave_problem(read_file(directory + "/Track1.Wav"), read_file(directory + "/long.bin")), "");
}

} // namespace
