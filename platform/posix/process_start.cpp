#include "platform/platform.h"
#include "platform/posix/ending_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// Opens /dev/null on a standard descriptor that the process was started
// without, so that no file the run opens later takes its number: a WAV
// opened as descriptor 1 would receive the progress text.
void fill_if_closed(int fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
        return;
    }
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
    }
}

} // namespace

void prepare_process() {
    fill_if_closed(STDIN_FILENO);
    fill_if_closed(STDOUT_FILENO);
    fill_if_closed(STDERR_FILENO);
    // A write past the file-size limit, or to a reader that has gone, fails
    // like any other write instead of ending the process: a copy then reports
    // its failed write, or goes on to a valid WAV with its output dropped.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // Before anything changes the terminal or opens a WAV: a signal at any
    // moment after this leaves both as they should be.
    catch_ending_signals();
}
