// Who made the drive: the vendor, product and revision of its SCSI INQUIRY.
#include "platform/posix/drive/cd_drive.h"

#include "platform/posix/drive/cd_device.h"
#include "platform/posix/drive/scsi/scsi_command.h"

#include <cstring>

namespace {

constexpr std::uint8_t kInquiry = 0x12;
constexpr std::uint8_t kInquiryLength = 6;
constexpr std::uint8_t kAnswerBytes = 36; // the standard data up to the revision
constexpr std::uint32_t kVendorAt = 8;    // vendor, product and revision follow on

} // namespace

bool cd_device_inquiry(OpenDrive& drive, std::uint8_t* answer) {
    if (drive.device->no_pass_through) {
        return false;
    }
    const std::uint8_t cdb[kInquiryLength] = {kInquiry, 0, 0, 0, kAnswerBytes, 0};
    std::uint8_t data[kAnswerBytes] = {};
    const CommandResult result = run_read_command(drive.hold_fd, cdb, kInquiryLength, data, kAnswerBytes);
    if (!result.sent || !result.good || result.moved < kAnswerBytes) {
        return false;
    }
    std::memcpy(answer, data + kVendorAt, CDROM_INQUIRY_LENGTH);
    return true;
}
