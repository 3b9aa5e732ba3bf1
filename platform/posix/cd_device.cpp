#include "platform/posix/cd_device.h"

#include "platform/posix/cdio_disc.h"
#include "platform/posix/device_node.h"
#include "platform/posix/system_status.h"

#include <cdio/cdio.h>
#include <fcntl.h>

#include <cerrno>

namespace {

// Sectors a drive is asked for in one command until it refuses as many.
constexpr std::uint32_t kLongestCommand = 27;

} // namespace

// A device is held with an O_EXCL descriptor: a second exclusive open, or a
// mount, fails with EBUSY while it is open.
APIRET open_cd_device(const char* path, bool exclusive, OpenDrive& drive) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (exclusive ? O_EXCL : 0);
    drive.hold_fd = open(path, flags);
    if (drive.hold_fd < 0) {
        return status_of_errno(errno);
    }
    const APIRET status = cd_device_status(drive.hold_fd);
    if (status != NO_ERROR) {
        return status;
    }
    drive.device_chunk = kLongestCommand;
    drive.cdio = cdio_open(path, DRIVER_DEVICE);
    if (drive.cdio == nullptr) {
        return ERROR_INVALID_DRIVE;
    }
    return read_cdio_layout(drive.cdio, drive.layout);
}

APIRET cd_device_ready(const OpenDrive& drive) {
    return cd_device_status(drive.hold_fd);
}

APIRET read_cd_device_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                              std::uint32_t& delivered) {
    delivered = 0;
    // A drive that refuses a long command gets shorter ones from then on;
    // a single sector that fails is a read error.
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint32_t chunk = count - done < drive.device_chunk ? count - done : drive.device_chunk;
        const driver_return_code_t code = cdio_read_audio_sectors(drive.cdio, buffer + done * CDROM_RAW_SECTOR_BYTES,
                                                                  start + static_cast<std::int32_t>(done), chunk);
        if (code == DRIVER_OP_SUCCESS) {
            done += chunk;
            delivered = done * CDROM_RAW_SECTOR_BYTES;
        } else if (chunk > 1) {
            drive.device_chunk = chunk / 2;
        } else {
            return status_of_cdio(code, ERROR_CRC);
        }
    }
    return NO_ERROR;
}
