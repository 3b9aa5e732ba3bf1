// The console keyboard at a terminal: the codes each kind of key gives.
#include "tests/posix/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

// Starts korvex-key-codes on a terminal and waits until it reads keys.
bool start_reading_keys(TerminalRun& run) {
    run = start_on_terminal({KEY_CODES_BINARY}, "/");
    return wait_for_text(run, "ready\r\n") && wait_until_reading_keys(run);
}

// The codes printed after the ready line, one a line.
std::string codes_printed(const std::string& out) {
    return out.substr(out.find("ready\r\n") + 7);
}

struct KeyCase {
    std::string typed;
    std::string codes; // as printed, one a line
};

TEST(Keyboard, GivesEachKeyItsCodes) {
    const KeyCase cases[] = {
        {"x", "120"},
        {"Y", "89"},
        {"\r", "13"}, // the terminal turns it into a line feed; both are
                      // Enter
        {"\n", "13"},
        {"\x1b[A", "0 72"},
        {"\x1b[B", "0 80"},
        {"\x1b[1;5C", "0 77"}, // with a modifier
        // A modifier (Shift 2, Alt 3, Ctrl 5, ...) after the key's number
        // leaves the key itself: Ctrl-Delete is Delete, Shift-F5 is F5.
        {"\x1b[3;5~", "0 83"},
        {"\x1b[15;2~", "0 63"},
        {"\x1b[24;8~", "0 134"},
        {"\x1b[1;2P", "0 59"}, // Shift-F1 as xterm sends it
        {"\x1b[1;5H", "0 71"},
        {"\x1b[6;3~x", "0 81 120"},
        // 2^32 + 15 wraps to F5's 15 in a 32-bit number: too long for any key
        {"\x1b[4294967311~", ""},
        {"\x1b[3;4294967301~", "0 83"},
        {"\x1bOP", "0 59"},
        {"\x1b[15~", "0 63"},
        {"\x1b[24~", "0 134"},
        {"\x1b[6~", "0 81"},
        {"\x1b[99~", ""},          // unknown: dropped
        {"\x1b", "27"},            // Esc alone
        {"\x1b\x1b", "27 27"},     // Esc twice, in one read
        {"\x1bx", "27 120"},       // Esc and a key, or Alt with it: Esc first
        {"\x1b\r", "27 13"},       // Esc and Enter
        {"\x1b\x1b[A", "27 0 72"}, // Esc and a cursor key
    };
    for (const KeyCase& c : cases) {
        TerminalRun run;
        ASSERT_TRUE(start_reading_keys(run));
        type_keys(run, c.typed);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // an Esc alone is told by the pause after it
        type_keys(run, "q");
        const ChildResult result = wait_for_end(run);
        std::string codes;
        const std::string printed = codes_printed(result.out);
        for (std::size_t at = 0; at < printed.size();) {
            const std::size_t end = printed.find("\r\n", at);
            if (!codes.empty()) {
                codes += ' ';
            }
            codes.append(printed, at, end - at);
            at = end + 2;
        }
        std::string shown;
        for (const char k : c.typed) {
            shown += k == '\x1b' ? std::string("ESC")
                     : k == '\r' ? std::string("CR")
                     : k == '\n' ? "LF"
                                 : std::string(1, k);
        }
        EXPECT_EQ(codes, c.codes.empty() ? "113" : c.codes + " 113") << "typed " << shown;
        EXPECT_EQ(result.exit_code, 0);
    }
}

// A stop that comes after the exit gave the terminal its settings back (a
// Ctrl-Z typed as the copy ends) must not take them again on the continue:
// nothing would be left to give them back.
TEST(Keyboard, AStopAfterTheExitLeavesTheTerminalAsItWas) {
    TerminalRun run = start_on_terminal({STOP_AFTER_EXIT_BINARY}, "/");
    ASSERT_TRUE(wait_for_text(run, "ready"));
    ASSERT_TRUE(wait_until_stopped(run));
    EXPECT_TRUE(terminal_settings(run) == run.settings_at_start);
    continue_in_foreground(run);
    const ChildResult result = wait_for_end(run);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(run.settings_at_end == run.settings_at_start);
    EXPECT_TRUE(run.settings_at_end.echo);
}

// A signal that ends the process as the terminal is being put into
// key-at-a-time mode (a SIGTERM in the first moments of a copy) still finds
// the settings to give back.
TEST(Keyboard, ASignalAsTheKeysBeginLeavesTheTerminalAsItWas) {
    TerminalRun run = start_on_terminal({SIGNAL_AS_KEYS_BEGIN_BINARY}, "/");
    const ChildResult result = wait_for_end(run);
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_EQ(result.out, "ready\r\n");
    EXPECT_TRUE(run.settings_at_end == run.settings_at_start);
    EXPECT_TRUE(run.settings_at_end.echo);
}

// The pause after a 27 tells the Esc key from a sequence: a lone Esc is
// given as soon as that pause is over, without waiting for another key.
TEST(Keyboard, ALoneEscIsGivenWithoutWaitingForTheNextKey) {
    TerminalRun run;
    ASSERT_TRUE(start_reading_keys(run));
    type_keys(run, "\x1b");
    EXPECT_TRUE(wait_for_text(run, "27\r\n", run.shown.find("ready\r\n") + 7, 2000))
        << "a lone Esc waits for the next key";
    type_keys(run, "q");
    EXPECT_EQ(codes_printed(wait_for_end(run).out), "27\r\n113\r\n");
}

// A sequence whose bytes come a moment apart, as over a slow line, is one
// key. The moment must stay well inside the pause the reader waits (40 ms):
// on a machine too busy to keep it short the case proves nothing and is
// skipped.
TEST(Keyboard, ASequenceSplitOverTwoReadsIsOneKey) {
    TerminalRun run;
    ASSERT_TRUE(start_reading_keys(run));
    const auto before = std::chrono::steady_clock::now();
    type_keys(run, "\x1b[");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    type_keys(run, "A");
    const auto apart = std::chrono::steady_clock::now() - before;
    type_keys(run, "q");
    const ChildResult result = wait_for_end(run);
    if (apart > std::chrono::milliseconds(25)) {
        GTEST_SKIP() << "the two parts came too far apart to tell anything";
    }
    EXPECT_EQ(codes_printed(result.out), "0\r\n72\r\n113\r\n");
}

// Continued in the background, the program leaves the terminal as the
// shell has it; once given the terminal again (fg, with no stop and so no
// signal to say so), its next look at the keyboard takes keys one at a time.
TEST(Keyboard, BackInTheForegroundTheKeysComeOneAtATimeAgain) {
    TerminalRun run = start_on_terminal({BACKGROUND_AND_BACK_BINARY}, "/");
    ASSERT_TRUE(wait_until_stopped(run));
    EXPECT_TRUE(terminal_settings(run) == run.settings_at_start);
    continue_in_foreground(run);
    ASSERT_TRUE(wait_for_text(run, "ready\r\n"));
    EXPECT_TRUE(wait_until_reading_keys(run));
    type_keys(run, "q\n"); // the line end for a terminal left to whole lines
    const ChildResult result = wait_for_end(run);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(codes_printed(result.out), "113\r\n");
    EXPECT_TRUE(run.settings_at_end == run.settings_at_start);
}

} // namespace
