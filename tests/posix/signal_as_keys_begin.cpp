// korvex-signal-as-keys-begin: starts as the program does, then gets a
// SIGTERM at the moment the console keyboard has put the terminal into
// key-at-a-time mode, as one sent by another process in the first
// milliseconds of a copy arrives when that change returns; the tests look at
// the terminal it leaves.
#include "platform/platform.h"

#include <dlfcn.h>
#include <termios.h>

#include <csignal>
#include <cstdio>

namespace {

bool sent = false;

} // namespace

// Stands in front of the C library's own: the signal comes as the change that
// takes the echo away returns.
extern "C" int tcsetattr(int fd, int actions, const termios* settings) {
    using Call = int (*)(int, int, const termios*);
    static const auto next = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "tcsetattr"));
    const int result = next(fd, actions, settings);
    if (result == 0 && (settings->c_lflag & ECHO) == 0 && !sent) {
        sent = true;
        std::raise(SIGTERM);
    }
    return result;
}

int main() {
    prepare_process();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("ready\n");
    key_waiting();
    std::printf("not ended\n");
    return 0;
}
