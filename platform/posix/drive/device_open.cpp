// Opening a CD drive: the node checked, held exclusively (a momentary EBUSY
// tried again), waited for while it becomes ready, then its layout read
// through libcdio and its sessions chosen.
#include "platform/posix/drive/cd_drive.h"

#include "platform/posix/drive/cd_device.h"
#include "platform/posix/drive/cdio_disc.h"
#include "platform/posix/drive/device_node.h"
#include "platform/posix/drive/disc_sessions.h"
#include "platform/posix/model/system_status.h"

#include <cdio/cdio.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

namespace {

// A drive still spinning up is waited for this long; a momentary exclusive
// open by someone else (a device manager's probe) this long.
constexpr double kReadyWaitSeconds = 30.0;
constexpr double kReadyPollSeconds = 0.25;
constexpr double kBusyWaitSeconds = 0.5;
constexpr double kBusyPollSeconds = 0.05;

double seconds_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void pause_for(double seconds) {
    timespec wait{0, static_cast<long>(seconds * 1e9)};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

constexpr int kDeviceFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// The exclusive descriptor; an EBUSY is tried again for a moment.
int open_exclusive(const char* path) {
    const double until = seconds_now() + kBusyWaitSeconds;
    for (;;) {
        const int fd = open(path, kDeviceFlags | O_EXCL);
        if (fd >= 0 || errno != EBUSY || seconds_now() >= until) {
            return fd;
        }
        pause_for(kBusyPollSeconds);
    }
}

// No disc or an open tray fails at once; a drive becoming ready is polled.
APIRET wait_until_ready(int fd) {
    const double until = seconds_now() + kReadyWaitSeconds;
    for (;;) {
        switch (cd_drive_state(fd)) {
        case DriveState::disc:
            return NO_ERROR;
        case DriveState::no_disc:
            return ERROR_NOT_READY;
        case DriveState::becoming_ready:
            break;
        }
        if (seconds_now() >= until) {
            return ERROR_NOT_READY;
        }
        pause_for(kReadyPollSeconds);
    }
}

// A node this user may not open: the group that owns it may, where its
// members may read it (a node of root's group takes no advice).
std::string access_refusal(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0 || info.st_gid == 0 || (info.st_mode & S_IRGRP) == 0) {
        return "permission denied";
    }
    const group* owner = getgrgid(info.st_gid);
    const std::string name = owner != nullptr ? owner->gr_name : std::to_string(info.st_gid);
    return "permission denied: a user needs to be in group '" + name + "', which owns it";
}

} // namespace

// A device is held with an O_EXCL descriptor: a second exclusive open, or a
// mount, fails with EBUSY while it is open. The node is first opened
// without O_EXCL to tell a CD drive from a node that is none (a mounted
// disk, a SCSI generic node) before a busy one is called locked.
APIRET open_cd_device(const char* path, bool exclusive, OpenDrive& drive, std::string& why) {
    drive.device = std::make_shared<CdDevice>();
    const int probe = open(path, kDeviceFlags);
    if (probe < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            why = access_refusal(path);
        }
        return status_of_errno(error);
    }
    if (!is_cd_drive(probe)) {
        close(probe);
        why = "not a CD drive";
        return ERROR_INVALID_DRIVE;
    }
    if (exclusive) {
        drive.hold_fd = open_exclusive(path);
        const int error = errno;
        close(probe);
        if (drive.hold_fd < 0) {
            return status_of_errno(error);
        }
    } else {
        drive.hold_fd = probe;
    }
    const APIRET ready = wait_until_ready(drive.hold_fd);
    if (ready != NO_ERROR) {
        return ready;
    }
    drive.device->device_chunk = CDROM_MAX_SECTORS_PER_READ; // until the drive refuses as many
    drive.device->cdio = cdio_open(path, DRIVER_DEVICE);
    if (drive.device->cdio == nullptr) {
        return ERROR_INVALID_DRIVE;
    }
    const APIRET layout = read_cdio_layout(drive.device->cdio, drive.layout);
    if (layout != NO_ERROR) {
        return layout;
    }
    return choose_drive_sessions(drive);
}
