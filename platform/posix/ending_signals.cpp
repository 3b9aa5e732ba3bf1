// The handler of the signals that end the process by default: only calls
// that are safe in a signal handler, on what was prepared before.
#include "platform/posix/ending_signals.h"

#include "platform/posix/console/console.h"

#include <signal.h>

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

void on_ending_signal(int signal_number) {
    give_back_terminal();
    finish_guarded_wave_file();
    // Then the signal's own end, so that a shell sees the process ended by
    // it: blocked while it is handled, it comes once unblocked.
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(signal_number, &by_default, nullptr);
    raise(signal_number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
}

} // namespace

void catch_ending_signals() {
    struct sigaction action = {};
    action.sa_handler = on_ending_signal;
    // One ending signal at a time: another waits until the process is gone.
    sigemptyset(&action.sa_mask);
    for (const int signal_number : kEndingSignals) {
        sigaddset(&action.sa_mask, signal_number);
    }
    for (const int signal_number : kEndingSignals) {
        struct sigaction current = {};
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaction(signal_number, &action, nullptr);
        }
    }
}
