#include "platform/posix/console/console.h"
#include "platform/posix/console/terminal.h"

#include <unistd.h>

#if defined(__linux__)
#include <linux/kd.h>
#include <sys/ioctl.h>
#endif

// The tone on a Linux virtual console, else the terminal's bell; never on
// standard output, whose text stays the program's own.
APIRET DosBeep(std::uint32_t frequency, std::uint32_t duration) {
    const int fd = terminal_fd();
    if (fd < 0 || frequency == 0) {
        return NO_ERROR;
    }
#if defined(__linux__)
    constexpr std::uint32_t kTimerHz = 1193180;
    if (ioctl(fd, KDMKTONE, static_cast<unsigned long>(duration << 16 | (kTimerHz / frequency & 0xFFFF))) == 0) {
        return NO_ERROR;
    }
#else
    (void)duration;
#endif
    return write(fd, "\a", 1) == 1 ? NO_ERROR : ERROR_GEN_FAILURE;
}
