// A part of a file this run wrote, read back.
#include "platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

APIRET read_file_part(const char* name, std::uint64_t offset, void* into, std::uint32_t bytes, std::uint32_t* got) {
    *got = 0;
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return ERROR_OPEN_FAILED;
    }
    // Continued over short reads until the bytes are in or the file ends.
    std::uint32_t done = 0;
    while (done < bytes) {
        const ssize_t n =
            pread(fd, static_cast<std::uint8_t*>(into) + done, bytes - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            close(fd);
            return ERROR_READ_FAULT;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::uint32_t>(n);
    }
    close(fd);
    *got = done;
    return NO_ERROR;
}
