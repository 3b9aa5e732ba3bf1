// korvex-stop-after-exit: takes keys from the console keyboard as a copy
// does, then, once the terminal's settings have been given back at the exit,
// stops itself as a Ctrl-Z arriving then would; the tests continue it and
// look at the terminal it leaves.
#include "platform/platform.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

void stop_now() {
    std::raise(SIGTSTP);
}

} // namespace

int main() {
    // The exit runs its handlers last registered first: this one, registered
    // before the keyboard's first use, runs after the settings are given back.
    std::atexit(stop_now);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    key_waiting();
    std::printf("ready\n");
    return 0;
}
