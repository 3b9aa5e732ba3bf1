// A part of a file this run wrote, read back.
#include "platform/platform.h"
#include "platform/posix/model/whole_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

APIRET read_file_part(const char* name, std::uint64_t offset, void* into, std::uint32_t bytes, std::uint32_t* got) {
    *got = 0;
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return ERROR_OPEN_FAILED;
    }
    // Continued over short reads until the bytes are in or the file ends.
    const std::int64_t done = read_upto(fd, into, bytes, static_cast<std::int64_t>(offset));
    close(fd);
    if (done < 0) {
        return ERROR_READ_FAULT;
    }
    *got = static_cast<std::uint32_t>(done);
    return NO_ERROR;
}
