#include "tests/posix/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// Appends what one read of `fd` gives to `text`; false at the end of the output.
bool read_into(int fd, std::string& text) {
    char bytes[4096];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    if (n <= 0) {
        return false; // EIO once the last holder of the terminal's side has closed it
    }
    text.append(bytes, static_cast<std::size_t>(n));
    return true;
}

// Reads what is there within `timeout_ms`, from the terminal and the pipe;
// false at the end of the terminal's output.
bool read_some(TerminalRun& run, int timeout_ms) {
    pollfd ready[2] = {{run.master, POLLIN, 0}, {run.piped, POLLIN, 0}}; // a closed one (-1) is passed over
    if (poll(ready, 2, timeout_ms) <= 0) {
        return true;
    }
    if ((ready[1].revents & (POLLIN | POLLHUP)) != 0 && !read_into(run.piped, run.piped_shown)) {
        close(run.piped);
        run.piped = -1;
    }
    return (ready[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0 || read_into(run.master, run.shown);
}

// How the program is started on the terminal.
struct JobStart {
    const std::vector<std::string>& argv;
    const std::string& directory;
    const std::string& err_path;
    Job job;
    int output; // the program's standard output: the terminal, or a pipe's writing end
    const std::vector<std::string>& environment;
};

[[noreturn]] void run_program_as_job(int terminal, const JobStart& start) {
    setpgid(0, 0);
    if (start.job != Job::background) {
        std::signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(terminal, getpgrp());
        std::signal(SIGTTOU, SIG_DFL);
    }
    dup2(terminal, STDIN_FILENO);
    dup2(start.output, STDOUT_FILENO);
    const int err = open(start.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    close(err);
    if (start.output != terminal) {
        close(start.output);
    }
    close(terminal);
    for (const std::string& setting : start.environment) {
        putenv(const_cast<char*>(setting.c_str()));
    }
    std::vector<char*> args = argument_array(start.argv);
    execv(args[0], args.data());
    _exit(127);
}

// The session leader: holds the terminal, starts the program as the
// foreground job and ends the way the program ended.
[[noreturn]] void lead_session(const char* terminal_name, int report, int piped, JobStart start) {
    setsid();
    if (start.job == Job::foreground_nohup) {
        std::signal(SIGHUP, SIG_IGN); // kept by the program across its exec
    }
    const int terminal = open(terminal_name, O_RDWR); // becomes the controlling terminal
    if (terminal < 0 || chdir(start.directory.c_str()) != 0) {
        _exit(122);
    }
    start.output = piped >= 0 ? piped : terminal;
    const pid_t program = fork();
    if (program == 0) {
        run_program_as_job(terminal, start);
    }
    if (piped >= 0) {
        close(piped);
    }
    setpgid(program, program);
    if (write(report, &program, sizeof program) != sizeof program) {
        _exit(123);
    }
    close(report);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(program, &status, 0)) < 0 && errno == EINTR) {
    }
    if (ended != program) {
        _exit(125);
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        std::raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 124);
}

} // namespace

TerminalRun start_on_terminal(const std::vector<std::string>& argv, const std::string& directory, Job job,
                              Output output, const std::vector<std::string>& environment) {
    TerminalRun run{posix_openpt(O_RDWR | O_NOCTTY), 0, 0, {}, make_temp_directory() + "/stderr", {}, {}, -1, {}};
    if (run.master < 0 || grantpt(run.master) != 0 || unlockpt(run.master) != 0) {
        std::perror("pseudo-terminal");
        std::abort();
    }
    const std::string terminal_name = ptsname(run.master);
    run.settings_at_start = terminal_settings(run);
    int report[2];
    int piped[2] = {-1, -1};
    if (pipe(report) != 0 || (output == Output::pipe && pipe(piped) != 0)) {
        std::abort();
    }
    std::fflush(nullptr);
    run.leader = fork();
    if (run.leader == 0) {
        close(run.master);
        close(report[0]);
        if (piped[0] >= 0) {
            close(piped[0]);
        }
        lead_session(terminal_name.c_str(), report[1], piped[1],
                     JobStart{argv, directory, run.err_path, job, -1, environment});
    }
    close(report[1]);
    if (piped[1] >= 0) {
        close(piped[1]);
    }
    run.piped = piped[0];
    if (read(report[0], &run.program, sizeof run.program) != sizeof run.program) {
        run.program = 0;
    }
    close(report[0]);
    return run;
}

bool wait_for_text(TerminalRun& run, const std::string& text, std::size_t from, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (run.shown.find(text, from) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || !read_some(run, 50)) {
            return run.shown.find(text, from) != std::string::npos;
        }
    }
    return true;
}

bool wait_for_piped_text(TerminalRun& run, const std::string& text, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (run.piped_shown.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        read_some(run, 50);
    }
    return run.piped_shown.find(text) != std::string::npos;
}

void type_keys(TerminalRun& run, const std::string& keys) {
    if (write(run.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        std::perror("typing keys");
    }
}

void hang_up(TerminalRun& run) {
    close(run.master);
    run.master = -1;
}

bool wait_until_reading_keys(const TerminalRun& run, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (terminal_settings(run).echo) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool wait_until_stopped(const TerminalRun& run, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    const std::string stat_path = "/proc/" + std::to_string(run.program) + "/stat";
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat(stat_path);
        std::string pid, name, state;
        stat >> pid >> name >> state;
        if (state == "T") {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void continue_in_foreground(const TerminalRun& run) {
    kill(-run.program, SIGCONT);
}

TerminalSettings terminal_settings(const TerminalRun& run) {
    termios settings{};
    tcgetattr(run.master, &settings);
    return TerminalSettings{settings.c_iflag,    settings.c_oflag,     settings.c_lflag,
                            settings.c_cc[VMIN], settings.c_cc[VTIME], (settings.c_lflag & ECHO) != 0};
}

void signal_program(const TerminalRun& run, int signal_number) {
    kill(run.program, signal_number);
}

ChildResult wait_for_end(TerminalRun& run, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    pid_t ended = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        ended = waitpid(run.leader, &status, WNOHANG);
        if (ended != 0 && !(ended < 0 && errno == EINTR)) {
            break;
        }
        ended = 0;
        read_some(run, 20);
    }
    if (ended == 0) {
        kill(-run.program, SIGKILL);
        kill(run.leader, SIGKILL);
        waitpid(run.leader, &status, 0);
    }
    for (pollfd ready{run.master, POLLIN, 0}; poll(&ready, 1, 0) > 0 && read_some(run, 0);) {
    }
    while (run.piped >= 0) {
        read_some(run, 0); // the program has ended: the pipe's end is there
    }
    run.settings_at_end = terminal_settings(run);
    close(run.master);
    ChildResult result{run.shown, read_file(run.err_path), -1, 0};
    if (ended == 0) {
        result.signal = SIGKILL;
    } else if (ended < 0) {
        return result; // neither an exit nor a signal: the test sees -1
    } else if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}
