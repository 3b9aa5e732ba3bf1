// Runs a program on a pseudo-terminal as a job of its own, the way a shell
// with job control runs it, so that keys, Ctrl-C and Ctrl-Z reach it as they
// do at a real terminal.
#pragma once

#include "tests/posix/child_process.h"

#include <string>
#include <vector>

// What the tests compare of a terminal's settings.
struct TerminalSettings {
    unsigned input_modes;
    unsigned output_modes;
    unsigned local_modes;
    unsigned char min_bytes; // VMIN
    unsigned char timeout;   // VTIME
    bool echo;               // keys typed are shown

    bool operator==(const TerminalSettings&) const = default;
};

struct TerminalRun {
    int master;        // the terminal's other side: what the program prints, and the keys
    int leader;        // the session leader's process, which ends as the program ends
    int program;       // the program's process, in its own foreground process group
    std::string shown; // what the program has printed so far
    std::string err_path;
    TerminalSettings settings_at_start; // before the program started
    TerminalSettings settings_at_end;   // once it had ended
    int piped = -1;                     // with Output::pipe, the reading end of the program's standard output
    std::string piped_shown;            // what has come through that pipe so far
};

// Where the program runs as a job: in the foreground, where it is given the
// terminal's keys, or in the background, as after `&`. In the foreground
// immune to hang-ups, the job and its session leader ignore SIGHUP, as
// under nohup.
enum class Job { foreground, background, foreground_nohup };

// Where the program's standard output goes: the terminal, or a pipe the test
// reads, as in `korvex ... | tee log`; the keys come from the terminal either way.
enum class Output { terminal, pipe };

// `environment` holds NAME=VALUE settings added to the program's environment.
TerminalRun start_on_terminal(const std::vector<std::string>& argv, const std::string& directory,
                              Job job = Job::foreground, Output output = Output::terminal,
                              const std::vector<std::string>& environment = {});

// Reads what the program prints until `text` has appeared after `from`;
// false when it did not within the time given (the program may be hung).
bool wait_for_text(TerminalRun& run, const std::string& text, std::size_t from = 0, int timeout_ms = 20000);

// The same for what comes through the pipe of Output::pipe.
bool wait_for_piped_text(TerminalRun& run, const std::string& text, int timeout_ms = 20000);

void type_keys(TerminalRun& run, const std::string& keys);

// Closes the terminal's other side, as when the window or the line goes: the
// terminal hangs up, and reading it gives the end of input from then on.
void hang_up(TerminalRun& run);

// Waits until the program reads keys one at a time without echo, as it does
// from its first look at the keyboard on (keys typed before that are echoed
// and wait for a line end); false when it did not within the time given.
bool wait_until_reading_keys(const TerminalRun& run, int timeout_ms = 2000);

// Whether the program is stopped (as by Ctrl-Z), waiting up to the time given.
bool wait_until_stopped(const TerminalRun& run, int timeout_ms = 20000);

// Continues a stopped program in the foreground, as fg does.
void continue_in_foreground(const TerminalRun& run);

// The terminal's settings now.
TerminalSettings terminal_settings(const TerminalRun& run);

// Sends the program a signal, as another process would.
void signal_program(const TerminalRun& run, int signal_number);

// Reads the rest of the output and waits for the program's end; then closes
// the terminal, keeping its last settings in settings_at_end.
ChildResult wait_for_end(TerminalRun& run, int timeout_ms = 60000);
