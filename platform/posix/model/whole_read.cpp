#include "platform/posix/model/whole_read.h"

#include <unistd.h>

#include <cerrno>

std::int64_t read_upto(int fd, void* into, std::size_t bytes, std::int64_t offset) {
    auto* at = static_cast<std::uint8_t*>(into);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got = pread(fd, at + done, bytes - done, offset + static_cast<std::int64_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

bool read_whole(int fd, void* into, std::size_t bytes, std::int64_t offset) {
    return read_upto(fd, into, bytes, offset) == static_cast<std::int64_t>(bytes);
}
