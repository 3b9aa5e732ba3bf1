// What a CD drive tells of the disc in its Q sub-channel: READ SUB-CHANNEL
// (42h) for the media catalog number (format 02h) and a track's ISRC
// (format 03h), each asked once and kept.
#include "platform/posix/drive/cd_drive.h"

#include "platform/big_endian.h"
#include "platform/posix/drive/cd_device.h"
#include "platform/posix/drive/scsi/scsi_command.h"
#include "platform/posix/model/disc_codes.h"

namespace {

constexpr std::uint8_t kReadSubChannel = 0x42;
constexpr std::uint8_t kReadSubChannelLength = 10;
constexpr std::uint8_t kSubQ = 0x40;
constexpr std::uint8_t kCatalogFormat = 0x02;
constexpr std::uint8_t kIsrcFormat = 0x03;
constexpr std::uint32_t kValidAt = 8; // MCVal or TCVal, in bit 7
constexpr std::uint8_t kValid = 0x80;
constexpr std::uint32_t kCodeAt = 9;
constexpr std::uint16_t kAnswerBytes = 24;

// The code of `characters` bytes the drive gives in the format's answer, or
// "" where it gives none or marks it not valid.
std::string ask_code(OpenDrive& drive, std::uint8_t format, std::uint8_t track, std::uint32_t characters) {
    if (drive.device->no_pass_through) {
        return "";
    }
    std::uint8_t cdb[kReadSubChannelLength] = {kReadSubChannel, 0, kSubQ, format, 0, 0, track};
    store_be16(cdb + 7, kAnswerBytes);
    std::uint8_t answer[kAnswerBytes] = {};
    const CommandResult result = run_read_command(drive.hold_fd, cdb, kReadSubChannelLength, answer, kAnswerBytes);
    if (!result.sent && means_no_pass_through(result.error)) {
        drive.device->no_pass_through = true;
        return "";
    }
    if (!result.sent || !result.good || result.moved < kCodeAt + characters || (answer[kValidAt] & kValid) == 0) {
        return "";
    }
    return std::string(reinterpret_cast<const char*>(answer + kCodeAt), characters);
}

} // namespace

const std::string& cd_device_catalog(OpenDrive& drive) {
    DiscCodes& codes = drive.codes;
    if (!drive.device->catalog_asked) {
        drive.device->catalog_asked = true;
        const std::string catalog = ask_code(drive, kCatalogFormat, 0, CDROM_CATALOG_DIGITS);
        codes.catalog = names_a_catalog(catalog) ? catalog : "";
    }
    return codes.catalog;
}

const std::string& cd_device_isrc(OpenDrive& drive, std::uint8_t track) {
    DiscCodes& codes = drive.codes;
    if (!drive.device->isrc_asked[track]) {
        drive.device->isrc_asked[track] = true;
        const std::string isrc = ask_code(drive, kIsrcFormat, track, CDROM_ISRC_CHARACTERS);
        codes.isrc[track] = isrc_shaped(isrc) ? isrc : "";
    }
    return codes.isrc[track];
}
