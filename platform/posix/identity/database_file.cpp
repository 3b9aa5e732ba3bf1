// A database file read whole into a block of the program's memory.
#include "platform/platform.h"
#include "platform/posix/model/whole_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

APIRET read_whole_file(const char* name, std::uint32_t max_bytes, void** bytes, std::uint32_t* length) {
    *bytes = nullptr;
    *length = 0;
    // 1. A regular file only: a FIFO or a device has no length to read.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return ERROR_OPEN_FAILED;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return ERROR_OPEN_FAILED;
    }
    if (info.st_size > static_cast<off_t>(max_bytes)) {
        close(fd);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    // 2. The whole file into a block of its size.
    const auto size = static_cast<std::uint32_t>(info.st_size);
    void* block = nullptr;
    if (DosAllocMem(&block, size, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
        close(fd);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    const bool read_ok = read_whole(fd, block, size, 0);
    close(fd);
    if (!read_ok) {
        DosFreeMem(block);
        return ERROR_READ_FAULT;
    }
    *bytes = block;
    *length = size;
    return NO_ERROR;
}
