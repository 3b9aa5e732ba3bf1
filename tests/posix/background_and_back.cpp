// korvex-background-and-back: takes keys from the console keyboard, then
// does to itself what a shell's Ctrl-Z, bg and fg do to a job: the shell
// takes the terminal, the job is stopped and continued in the background,
// then given the terminal again without a stop. From then on it prints the
// code of every key until q; the tests look at the terminal meanwhile.
#include "platform/platform.h"
#include "tests/posix/print_key_codes.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    key_waiting();
    const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (terminal < 0) {
        return 2;
    }
    std::signal(SIGTTOU, SIG_IGN);  // as a shell's job control may
    tcsetpgrp(terminal, getsid(0)); // the session leader, as the shell, in the foreground
    std::raise(SIGTSTP);            // Ctrl-Z; the tests continue it (bg)
    std::printf("in the background\n");
    tcsetpgrp(terminal, getpgrp()); // fg, without a stop
    std::signal(SIGTTOU, SIG_DFL);
    std::printf("ready\n");
    return print_key_codes_until_q();
}
