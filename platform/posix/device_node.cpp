#include "platform/posix/device_node.h"

#if defined(__linux__)
#include <climits>
#include <linux/cdrom.h>
#include <sys/ioctl.h>

APIRET cd_device_status(int fd) {
    if (ioctl(fd, CDROM_GET_CAPABILITY, 0) < 0) {
        return ERROR_INVALID_DRIVE;
    }
    switch (ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT)) {
    case CDS_DISC_OK:
    case CDS_NO_INFO: // the drive cannot tell; let the requests find out
        return NO_ERROR;
    default: // no disc, the tray open, the drive not ready
        return ERROR_NOT_READY;
    }
}

#else

// Elsewhere libcdio's own open tells whether the node is a CD drive.
APIRET cd_device_status(int) {
    return NO_ERROR;
}

#endif
