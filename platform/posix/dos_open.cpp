// DosOpen and DosClose: a drive is a CD device node or a disc image file,
// held exclusively while it is open.
#include "platform/posix/drive/cd_drive.h"
#include "platform/posix/drive_dispatch.h"
#include "platform/posix/image/disc_image.h"
#include "platform/posix/model/system_status.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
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

// A drive letter names no path the user typed: it gets the open's line
// alone, as a drive letter always did. The reasons of a sheet it leads to
// still come, naming the sheet.
bool is_drive_letter(const char* name) {
    return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' && name[2] == '\0';
}

// The reason line for what the name itself is: "NAME: why".
void give_name_reason(const char* name, const std::string& why) {
    if (!is_drive_letter(name) && *name != '\0' && !why.empty()) {
        failure_reason = std::string(name) + ": " + why;
    }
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
    // 1. What the name is; a name that leads nowhere, or through a folder this
    // user may not search, says so.
    struct stat info;
    if (stat(name, &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            give_name_reason(name, "no such file");
        } else if (error == EACCES) {
            give_name_reason(name, "permission denied");
        }
        return status_of_errno(error);
    }
    if (S_ISDIR(info.st_mode)) {
        give_name_reason(name, "a folder, not a disc image or a CD drive");
        return ERROR_INVALID_DRIVE;
    }
    if (S_ISREG(info.st_mode) && !names_disc_image(name)) {
        give_name_reason(name, "not a disc image (a .cue, .toc, .ccd, .nrg, .chd or .bin file)");
        return ERROR_INVALID_DRIVE;
    }
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode) && !S_ISCHR(info.st_mode)) {
        give_name_reason(name, "not a disc image or a CD drive");
        return ERROR_INVALID_DRIVE;
    }

    // 2. A device node as a CD drive, a file as a disc image.
    OpenDrive& drive = drives[slot];
    drive = OpenDrive{};
    const bool exclusive = wants_exclusive(open_mode);
    APIRET status = ERROR_INVALID_DRIVE;
    if (S_ISREG(info.st_mode)) {
        drive.kind = DriveKind::image;
        status = open_disc_image(name, exclusive, drive, failure_reason);
    } else {
        drive.kind = DriveKind::device;
        std::string why;
        status = open_cd_device(name, exclusive, drive, why);
        give_name_reason(name, why);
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
