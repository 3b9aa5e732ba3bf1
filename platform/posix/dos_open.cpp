// DosOpen and DosClose: a drive is a CD device node or a disc image file,
// held exclusively while it is open.
#include "platform/posix/cd_device.h"
#include "platform/posix/cdio_disc.h"
#include "platform/posix/drive.h"
#include "platform/posix/image_name.h"
#include "platform/posix/image_sheets.h"
#include "platform/posix/image_spans.h"
#include "platform/posix/system_status.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

constexpr HFILE kMaxDrives = 8;
// A run that ends on an error leaves its drive open for the end of the process
// to release, so the table is never destroyed, not even at exit: its image
// files and decoders stay reachable until the system takes them back.
OpenDrive* const drives = new OpenDrive[kMaxDrives]();
std::string failure_reason;

bool wants_exclusive(std::uint32_t open_mode) {
    return (open_mode & OPEN_SHARE_MASK) != OPEN_SHARE_DENYNONE;
}

// An image is held with a non-blocking exclusive lock on its sheet, or on the
// file named when it has none, and on every file the sheet names. Its format
// follows from the name of the file a link leads to, so that `j:` can be a
// link to an image, and the files beside it are looked for there. A BIN with
// a sheet beside it is opened through the sheet.
APIRET open_image(const char* name, bool exclusive, OpenDrive& drive) {
    char resolved[PATH_MAX];
    if (realpath(name, resolved) == nullptr) {
        return status_of_errno(errno);
    }
    std::string path = resolved;
    ImageFormat format = image_format_of(resolved);
    if (format == ImageFormat::none) {
        return ERROR_INVALID_DRIVE;
    }
    if (format == ImageFormat::bin && !sheet_beside(path).empty()) {
        path = sheet_beside(path);
        format = ImageFormat::cue;
    }
    drive.hold_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (drive.hold_fd < 0) {
        return status_of_errno(errno);
    }
    if (exclusive && flock(drive.hold_fd, LOCK_EX | LOCK_NB) != 0) {
        return status_of_errno(errno);
    }
    if (format == ImageFormat::nrg) {
        drive.kind = DriveKind::cdio_image;
        std::string reason;
        const APIRET status = open_cdio_image(path.c_str(), drive, reason);
        failure_reason = reason.empty() ? "" : path.substr(path.rfind('/') + 1) + ": " + reason;
        return status;
    }
    drive.kind = DriveKind::image;
    SheetRefusal refusal{0, ""};
    const APIRET status = format == ImageFormat::cue   ? open_cue_sheet(path, exclusive, drive, refusal)
                          : format == ImageFormat::toc ? open_toc_file(path, exclusive, drive, refusal)
                                                       : open_lone_bin(drive, refusal);
    if (status != NO_ERROR && !refusal.reason.empty()) {
        const std::string sheet = path.substr(path.rfind('/') + 1);
        failure_reason = sheet + (refusal.line > 0 ? ":" + std::to_string(refusal.line) : "") + ": " + refusal.reason;
    }
    return status;
}

void release(OpenDrive& drive) {
    close_image_files(drive);
    close_cdio(drive);
    if (drive.hold_fd >= 0) {
        close(drive.hold_fd);
    }
    drive = OpenDrive{};
}

} // namespace

OpenDrive* drive_for_handle(HFILE handle) {
    if (handle == 0 || handle > kMaxDrives || !drives[handle - 1].in_use) {
        return nullptr;
    }
    return &drives[handle - 1];
}

APIRET DosOpen(const char* name, HFILE* handle, std::uint32_t* action, std::uint32_t, std::uint32_t,
               std::uint32_t open_flags, std::uint32_t open_mode, void*) {
    // Only opening what exists, for direct access, is supported.
    if ((open_mode & OPEN_FLAGS_DASD) == 0 || (open_flags & 0x0F) != OPEN_ACTION_OPEN_IF_EXISTS) {
        return ERROR_INVALID_PARAMETER;
    }
    silence_cdio_log();
    failure_reason.clear();

    HFILE slot = 0;
    while (slot < kMaxDrives && drives[slot].in_use) {
        ++slot;
    }
    if (slot == kMaxDrives) {
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    struct stat info;
    if (stat(name, &info) != 0) {
        return status_of_errno(errno);
    }

    OpenDrive& drive = drives[slot];
    drive = OpenDrive{};
    const bool exclusive = wants_exclusive(open_mode);
    APIRET status = ERROR_INVALID_DRIVE;
    if (S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode)) {
        drive.kind = DriveKind::device;
        status = open_cd_device(name, exclusive, drive);
    } else if (S_ISREG(info.st_mode)) {
        status = open_image(name, exclusive, drive);
    }
    if (status != NO_ERROR) {
        release(drive);
        return status;
    }
    drive.in_use = true;
    *handle = slot + 1;
    if (action != nullptr) {
        *action = FILE_EXISTED;
    }
    return NO_ERROR;
}

APIRET DosClose(HFILE handle) {
    OpenDrive* drive = drive_for_handle(handle);
    if (drive == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    release(*drive);
    return NO_ERROR;
}

const char* open_failure_reason() {
    return failure_reason.c_str();
}
