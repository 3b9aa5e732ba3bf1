// Where the drive's head is by its Q: READ SUB-CHANNEL (42h) with SubQ,
// format 01h (current position) in LBA form; through libcdio's sub-channel
// call for a node that takes no commands.
#include "platform/posix/drive/cd_drive.h"

#include "platform/big_endian.h"
#include "platform/posix/drive/cd_device.h"
#include "platform/posix/drive/scsi/scsi_command.h"
#include "platform/posix/drive/sub_channel/q_position.h"

#include <cdio/cdio.h>
// after cdio.h, which it needs
#include <cdio/audio.h>

namespace {

constexpr std::uint8_t kReadSubChannel = 0x42;
constexpr std::uint8_t kReadSubChannelLength = 10;
constexpr std::uint8_t kSubQ = 0x40;
constexpr std::uint8_t kCurrentPosition = 0x01;
constexpr std::uint16_t kAnswerBytes = 16; // the header and the current position's block
constexpr std::uint32_t kAdrControlAt = 5; // ADR in the high nibble, control in the low
constexpr std::uint32_t kTrackAt = 6;
constexpr std::uint32_t kIndexAt = 7;
constexpr std::uint32_t kAbsoluteAt = 8;
constexpr std::uint32_t kRelativeAt = 12;
constexpr std::uint8_t kPositionAdr = 1;
constexpr std::uint8_t kLastTrack = 99;

// A pause's relative address: negative to its end, as the contract counts
// it, also from a drive that counts it down from the pause's length.
std::int32_t relative_of(std::uint8_t index, std::int32_t relative) {
    return index == 0 && relative >= 0 ? -(relative + 1) : relative;
}

QPosition position_of_answer(const std::uint8_t* answer) {
    if (answer[kAdrControlAt] >> 4 != kPositionAdr) {
        return QPosition{};
    }
    QPosition position{};
    position.known = true;
    position.control = static_cast<std::uint8_t>(answer[kAdrControlAt] << 4);
    position.track = answer[kTrackAt];
    position.index = answer[kIndexAt];
    position.absolute = static_cast<std::int32_t>(load_be32(answer + kAbsoluteAt));
    position.relative = relative_of(position.index, static_cast<std::int32_t>(load_be32(answer + kRelativeAt)));
    return position;
}

// libcdio's sub-channel, its times in BCD minute, second and frame. Through
// the kernel's call it tells no ADR (0): a track or the lead-out is taken
// as a position.
APIRET cdio_position(OpenDrive& drive, QPosition& position) {
    cdio_subchannel_t sub{};
    const int code = cdio_audio_read_subchannel(drive.device->cdio, &sub);
    if (code != DRIVER_OP_SUCCESS) {
        return ERROR_BAD_COMMAND;
    }
    position = QPosition{};
    const bool a_track = (sub.track >= 1 && sub.track <= kLastTrack) || sub.track == POSITION_LEAD_OUT;
    if ((sub.address != kPositionAdr && sub.address != 0) || !a_track) {
        return NO_ERROR;
    }
    position.known = true;
    position.control = static_cast<std::uint8_t>(sub.control << 4);
    position.track = sub.track;
    position.index = sub.index;
    position.absolute = cdio_msf_to_lsn(&sub.abs_addr);
    position.relative = relative_of(sub.index, cdio_msf_to_lba(&sub.rel_addr));
    return NO_ERROR;
}

} // namespace

APIRET cd_device_position(OpenDrive& drive, std::uint8_t* answer) {
    QPosition position{};
    // 1. A node that takes no commands: libcdio's call.
    if (drive.device->no_pass_through) {
        const APIRET status = cdio_position(drive, position);
        store_position(position, answer);
        return status;
    }
    // 2. The current position from the drive.
    std::uint8_t cdb[kReadSubChannelLength] = {kReadSubChannel, 0, kSubQ, kCurrentPosition};
    store_be16(cdb + 7, kAnswerBytes);
    std::uint8_t data[kAnswerBytes] = {};
    const CommandResult result = run_read_command(drive.hold_fd, cdb, kReadSubChannelLength, data, kAnswerBytes);
    if (!result.sent && means_no_pass_through(result.error)) {
        drive.device->no_pass_through = true;
        return cd_device_position(drive, answer);
    }
    store_position(position, answer);
    if (!result.sent) {
        return ERROR_GEN_FAILURE;
    }
    if (!result.good) {
        return refused_command(result.sense) ? ERROR_BAD_COMMAND : status_of_sense(result.sense);
    }
    // 3. A block that holds the position.
    if (result.moved < kAnswerBytes || data[4] != kCurrentPosition) {
        return ERROR_BAD_COMMAND;
    }
    store_position(position_of_answer(data), answer);
    return NO_ERROR;
}
