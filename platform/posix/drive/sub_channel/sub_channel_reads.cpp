// A CD drive's sectors with the formatted Q it reads with each (READ CD's
// sub-channel selection 010b), the Q decoded into a position a sector. A
// drive that refuses the Q is found out once, by the same sector read
// without it, and asked for it no more.
#include "platform/posix/drive/cd_drive.h"

#include "platform/posix/drive/cd_device.h"
#include "platform/posix/drive/sub_channel/q_position.h"

#include <vector>

namespace {

constexpr ReadForm kQRead{0, CDROM_RAW_SECTOR_BYTES + kFormattedQBytes, kFormattedQ};

// The sector a read with the Q failed at, read as it is without the Q (with
// its C2 pointers where `c2`): its status.
APIRET read_without_q(OpenDrive& drive, bool c2, std::int32_t sector) {
    std::vector<std::uint8_t> bytes(CDROM_RAW_SECTOR_BYTES);
    std::uint8_t flag = 0;
    std::uint32_t delivered = 0;
    return c2 ? read_cd_device_sectors_c2(drive, sector, 1, bytes.data(), &flag, delivered)
              : read_cd_device_sectors(drive, sector, 1, bytes.data(), delivered);
}

} // namespace

APIRET read_cd_device_sectors_subq(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                                   std::uint8_t* flags, std::uint8_t* positions, std::uint32_t& delivered) {
    delivered = 0;
    const bool c2 = flags != nullptr;
    // 1. Neither a drive that refused the Q nor a node that takes no
    // commands gives it; nor C2 pointers a drive refused.
    if (drive.device->subq_refused || drive.device->no_pass_through || (c2 && drive.device->c2_refused)) {
        return ERROR_BAD_COMMAND;
    }
    // 2. The sectors with their Q, and C2 pointers where asked.
    const bool block_error_before = drive.device->c2_with_block_error;
    const ReadForm form = c2 ? c2_read_form(drive, true) : kQRead;
    std::vector<std::uint8_t> q(static_cast<std::size_t>(count) * kFormattedQBytes);
    std::uint32_t done = 0;
    const APIRET status = read_cd_device_form(drive, form, start, count, buffer, flags, q.data(), done);
    // 3. Each sector's position from its Q, for the sectors delivered.
    for (std::uint32_t i = 0; i < done; ++i) {
        const QPosition position =
            position_of_q(q.data() + i * kFormattedQBytes, start + static_cast<std::int32_t>(i), drive.layout);
        store_position(position, positions + i * CDROM_POSITION_LENGTH);
    }
    delivered = done * CDROM_RAW_SECTOR_BYTES;
    if (status == NO_ERROR || !drive.device->read_illegal || drive.device->no_pass_through) {
        return status;
    }
    // 4. An ILLEGAL REQUEST may be for the Q or for the sector: the sector
    // read without the Q tells which. A failure there is the read's own.
    const std::int32_t at = start + static_cast<std::int32_t>(done);
    const APIRET alone = read_without_q(drive, c2, at);
    if (alone != NO_ERROR) {
        return alone;
    }
    // The C2 pointers the drive takes only with their block error byte: the
    // read again in that form.
    if (drive.device->c2_with_block_error != block_error_before) {
        return read_cd_device_sectors_subq(drive, start, count, buffer, flags, positions, delivered);
    }
    drive.device->subq_refused = true;
    delivered = 0;
    return ERROR_BAD_COMMAND;
}
