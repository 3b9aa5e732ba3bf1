// What a CD drive tells of its reads: MODE SENSE of the capabilities page
// (2Ah), asked once and kept, for whether it gives C2 error pointers and
// how large its buffer is; and what its reads have shown since: C2 pointers
// refused, or no commands taken.
#include "platform/posix/drive/cd_drive.h"

#include "platform/big_endian.h"
#include "platform/posix/drive/cd_device.h"
#include "platform/posix/drive/scsi/scsi_command.h"

namespace {

constexpr std::uint8_t kModeSense10 = 0x5A;
constexpr std::uint8_t kModeSenseLength = 10;
constexpr std::uint8_t kCapabilitiesPage = 0x2A;
constexpr std::uint32_t kHeaderBytes = 8;        // the mode parameter header of MODE SENSE(10)
constexpr std::uint32_t kBlockDescriptorsAt = 6; // their length, in the header
constexpr std::uint32_t kPageBytesNeeded = 14;   // up to the buffer size
constexpr std::uint32_t kC2PointersAt = 5;       // in the page
constexpr std::uint8_t kC2PointersSupported = 0x10;
constexpr std::uint32_t kBufferKibAt = 12; // in the page, 16 bits
constexpr std::uint16_t kAnswerBytes = 64;

// The page from the drive; `known` with nothing set where it gives none.
DriveReadCaps ask_capabilities(OpenDrive& drive) {
    DriveReadCaps caps{true, false, 0};
    std::uint8_t cdb[kModeSenseLength] = {kModeSense10, 0, kCapabilitiesPage};
    store_be16(cdb + 7, kAnswerBytes);
    std::uint8_t answer[kAnswerBytes] = {};
    const CommandResult result = run_read_command(drive.hold_fd, cdb, kModeSenseLength, answer, kAnswerBytes);
    if (!result.sent && means_no_pass_through(result.error)) {
        drive.device->no_pass_through = true;
        return caps;
    }
    if (!result.sent || !result.good || result.moved < kHeaderBytes) {
        return caps;
    }
    const std::uint32_t page_at = kHeaderBytes + load_be16(answer + kBlockDescriptorsAt);
    if (page_at + kPageBytesNeeded > result.moved) {
        return caps;
    }
    const std::uint8_t* page = answer + page_at;
    if ((page[0] & 0x3F) != kCapabilitiesPage) {
        return caps;
    }
    caps.c2_pointers = (page[kC2PointersAt] & kC2PointersSupported) != 0;
    caps.cache_bytes = std::uint32_t{load_be16(page + kBufferKibAt)} * 1024;
    return caps;
}

} // namespace

const DriveReadCaps& cd_device_read_caps(OpenDrive& drive) {
    if (!drive.device->read_caps.known) {
        drive.device->read_caps = ask_capabilities(drive);
    }
    return drive.device->read_caps;
}

bool cd_device_refused_c2(const OpenDrive& drive) {
    return drive.device->c2_refused;
}

bool cd_device_takes_commands(const OpenDrive& drive) {
    return !drive.device->no_pass_through;
}
