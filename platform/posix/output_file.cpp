// The name of the output file: whether something bears it, and opening it.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// lstat: a symbolic link exists even when what it names does not, so a
// dangling link gets the prompt like any other name.
bool path_exists(const char* name) {
    struct stat info;
    return lstat(name, &info) == 0;
}

namespace {

const char* output_failure = "";

// What the failed open's error tells the user; a name that is not there was
// to be created, which its folder refused.
const char* reason_of_output_errno(int error, const char* name) {
    switch (error) {
    case EACCES:
    case EPERM:
        return path_exists(name) ? "permission denied" : "permission denied: the folder may not be written";
    case EROFS:
        return "read-only file system";
    default:
        return "";
    }
}

} // namespace

const char* output_failure_reason() {
    return output_failure;
}

std::FILE* open_output_file(const char* name) {
    // Without O_NONBLOCK a FIFO with no reader would hold the open for ever.
    output_failure = "";
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        output_failure = reason_of_output_errno(errno, name);
        return nullptr;
    }
    // A directory or a socket fails the open itself (EISDIR, ENXIO); a FIFO
    // that has a reader opens, and is refused here: no WAV can be positioned in it.
    struct stat info;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || S_ISFIFO(info.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        close(fd);
    }
    return stream;
}

void remove_unfinished_file(const char* name) {
    struct stat info;
    if (lstat(name, &info) == 0 && S_ISREG(info.st_mode)) {
        unlink(name);
    }
}
