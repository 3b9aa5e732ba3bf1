#include "platform/posix/drive/device_node.h"

#if defined(__linux__)
#include <climits>
#include <linux/cdrom.h>
#include <sys/ioctl.h>

bool is_cd_drive(int fd) {
    return ioctl(fd, CDROM_GET_CAPABILITY, 0) >= 0;
}

DriveState cd_drive_state(int fd) {
    switch (ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT)) {
    case CDS_DISC_OK:
    case CDS_NO_INFO: // the drive cannot tell; let the requests find out
        return DriveState::disc;
    case CDS_DRIVE_NOT_READY:
        return DriveState::becoming_ready;
    default: // no disc, the tray open, or the status unknown
        return DriveState::no_disc;
    }
}

#else

// Elsewhere libcdio's own open tells whether the node is a CD drive, and the
// requests whether it has a disc.
bool is_cd_drive(int) {
    return true;
}

DriveState cd_drive_state(int) {
    return DriveState::disc;
}

#endif
