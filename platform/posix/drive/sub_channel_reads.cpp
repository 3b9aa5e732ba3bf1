// The sub-channel's positions and the CD-TEXT of a CD drive. Not read from
// drives yet: every drive answers as one that gives neither.
#include "platform/posix/drive/cd_drive.h"

APIRET read_cd_device_sectors_subq(OpenDrive&, std::int32_t, std::uint32_t, std::uint8_t*, std::uint8_t*, std::uint8_t*,
                                   std::uint32_t& delivered) {
    delivered = 0;
    return ERROR_BAD_COMMAND;
}

APIRET cd_device_position(OpenDrive&, std::uint8_t*) {
    return ERROR_BAD_COMMAND;
}

APIRET cd_device_text(OpenDrive&, std::uint8_t, std::uint8_t, std::string& text) {
    text.clear();
    return ERROR_BAD_COMMAND;
}
