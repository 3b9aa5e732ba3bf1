// The one read of raw sectors, handed to the room of the drive's kind.
#include "platform/posix/drive.h"
#include "platform/posix/drive/cd_drive.h"
#include "platform/posix/image/disc_image.h"

APIRET read_raw_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                        std::uint32_t& delivered) {
    switch (drive.kind) {
    case DriveKind::device:
        return read_cd_device_sectors(drive, start, count, buffer, delivered);
    case DriveKind::cdio_image:
        return read_cdio_image_sectors(drive, start, count, buffer, delivered);
    case DriveKind::image:
        return read_image_sectors(drive, start, count, buffer, delivered);
    }
    delivered = 0;
    return ERROR_GEN_FAILURE;
}
