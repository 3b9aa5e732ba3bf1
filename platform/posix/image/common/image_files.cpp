// The files of a disc image: each opened once, only a regular file, held
// like the sheet while the image is open.
#include "platform/posix/image/common/image_source.h"

#include "platform/posix/model/system_status.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// What open_image_file says of a file that is not there, for file_refusal.
constexpr const char* kMissing = "does not exist";

const char* reason_of_errno(int error) {
    switch (error) {
    case ENOENT:
        return kMissing;
    case EACCES:
    case EPERM:
        return "may not be read";
    case EMFILE:
    case ENFILE:
        return "cannot be opened: too many open files";
    default:
        return "cannot be opened";
    }
}

bool same_file(const struct stat& info, const ImageFileHold& file) {
    return static_cast<std::uint64_t>(info.st_dev) == file.device &&
           static_cast<std::uint64_t>(info.st_ino) == file.inode;
}

} // namespace

APIRET open_image_file(const std::string& path, bool exclusive, OpenDrive& drive, int& fd, std::string& why) {
    // 1. Only a regular file; stat first, so that opening never waits.
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        why = reason_of_errno(errno);
        return status_of_errno(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        why = "is no regular file";
        return ERROR_INVALID_DRIVE;
    }
    // 2. A file the image holds already.
    struct stat sheet;
    if (drive.hold_fd >= 0 && fstat(drive.hold_fd, &sheet) == 0 &&
        same_file(info, ImageFileHold{drive.hold_fd, static_cast<std::uint64_t>(sheet.st_dev),
                                      static_cast<std::uint64_t>(sheet.st_ino)})) {
        fd = drive.hold_fd;
        return NO_ERROR;
    }
    for (const ImageFileHold& file : drive.image->files) {
        if (same_file(info, file)) {
            fd = file.fd;
            return NO_ERROR;
        }
    }
    // 3. Open it without waiting, check it again, and hold it.
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = reason_of_errno(errno);
        return status_of_errno(errno);
    }
    drive.image->files.push_back(
        ImageFileHold{fd, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)});
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !same_file(info, drive.image->files.back())) {
        why = "changed while it was opened";
        return ERROR_INVALID_DRIVE;
    }
    if (exclusive && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        why = errno == EWOULDBLOCK ? "is locked by another process" : reason_of_errno(errno);
        return status_of_errno(errno);
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); // a copy reads a track front to back
    return NO_ERROR;
}

std::string file_refusal(const std::string& name, const std::string& why, const char* holder) {
    if (why == kMissing) {
        return "no file \"" + name + "\"" + (name[0] == '/' ? "" : std::string(" beside ") + holder);
    }
    return "\"" + name + "\" " + why;
}

std::int64_t image_file_bytes(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 ? info.st_size : -1;
}
