#include "platform/posix/console/terminal.h"
#include "platform/posix/console/console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

int fd = -2; // -2: not yet looked for
termios saved_settings;
termios key_settings;
volatile std::sig_atomic_t settings_changed = 0;
// Set once the settings are given back for good, at the exit or at a signal
// that ends the process: from then on a stop and a continue must not take
// them again, with nothing left to give them back.
volatile std::sig_atomic_t exited = 0;

void give_back_settings() {
    if (settings_changed != 0) {
        tcsetattr(fd, TCSANOW, &saved_settings);
        settings_changed = 0;
    }
}

// Marked as changed before the change: a signal that arrives as the change
// returns (where one sent meanwhile is delivered) finds the settings to give
// back; giving them back before they changed does no harm.
void apply_key_settings() {
    if (exited != 0 || !terminal_in_foreground()) {
        return;
    }
    settings_changed = 1;
    if (tcsetattr(fd, TCSANOW, &key_settings) != 0) {
        settings_changed = 0;
    }
}

void on_signal(int signal_number);

void catch_signal(int signal_number) {
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Gives the terminal its settings back, then lets the stop signal stop the
// process; once it is continued, takes them again.
void on_signal(int signal_number) {
    const int saved_errno = errno;
    give_back_settings();
    std::signal(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    std::raise(signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    catch_signal(signal_number);
    apply_key_settings();
    errno = saved_errno;
}

void catch_unless_ignored(int signal_number) {
    struct sigaction current = {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
        catch_signal(signal_number);
    }
}

} // namespace

void give_back_terminal() {
    exited = 1;
    give_back_settings();
}

bool terminal_in_foreground() {
    return fd >= 0 && tcgetpgrp(fd) == getpgrp();
}

int terminal_fd() {
    if (fd == -2) {
        fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    return fd;
}

bool enter_key_mode() {
    static bool entered = false;
    if (entered) {
        if (settings_changed == 0) {
            apply_key_settings(); // continued in the background earlier, in the foreground now
        }
        return true;
    }
    if (terminal_fd() < 0 || tcgetattr(fd, &saved_settings) != 0) {
        return false;
    }
    entered = true;
    key_settings = saved_settings;
    // One key at a time, no echo; ISIG stays, so Ctrl-C still ends the run.
    key_settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;
    // The signals that end the process give the settings back from the
    // start (prepare_process); a stop is caught here.
    std::atexit(give_back_terminal);
    catch_unless_ignored(SIGTSTP);
    apply_key_settings();
    return true;
}
