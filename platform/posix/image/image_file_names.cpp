// Whether a name leads to one of the files an open disc image reads: the
// same device and inode as its sheet (or the image file itself) or as any
// file the sheet named.
#include "platform/posix/image/disc_image.h"

#include "platform/posix/image/common/image_hold.h"

#include <sys/stat.h>

namespace {

bool same_file(const struct stat& info, int fd) {
    struct stat held;
    return fstat(fd, &held) == 0 && held.st_dev == info.st_dev && held.st_ino == info.st_ino;
}

} // namespace

bool names_image_file(const OpenDrive& drive, const char* name) {
    // 1. What the name leads to, through any link; nothing there is no file of it.
    struct stat info;
    if (stat(name, &info) != 0) {
        return false;
    }
    // 2. The sheet, then every file it named.
    if (drive.hold_fd >= 0 && same_file(info, drive.hold_fd)) {
        return true;
    }
    for (const ImageFileHold& file : drive.image->files) {
        if (static_cast<std::uint64_t>(info.st_dev) == file.device &&
            static_cast<std::uint64_t>(info.st_ino) == file.inode) {
            return true;
        }
    }
    return false;
}
