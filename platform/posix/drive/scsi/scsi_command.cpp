#include "platform/posix/drive/scsi/scsi_command.h"

#include "platform/big_endian.h"

#if defined(__linux__)
#include <scsi/sg.h>
#include <sys/ioctl.h>
#endif

#include <cerrno>

namespace {

// Sense keys and additional sense codes of the MMC command set.
constexpr std::uint8_t kNotReady = 0x2;
constexpr std::uint8_t kMediumError = 0x3;
constexpr std::uint8_t kHardwareError = 0x4;
constexpr std::uint8_t kIllegalRequest = 0x5;
constexpr std::uint8_t kUnitAttention = 0x6;
constexpr std::uint8_t kInvalidOperationCode = 0x20;
constexpr std::uint8_t kLbaOutOfRange = 0x21;
constexpr std::uint8_t kInvalidFieldInCdb = 0x24;
constexpr std::uint8_t kEndOfUserArea = 0x63;
constexpr std::uint8_t kIllegalModeForTrack = 0x64;

constexpr unsigned kTimeoutMs = 30000;

constexpr std::uint8_t kInformationDescriptor = 0x00;

// Fixed-format sense data (0x70, 0x71) or descriptor format (0x72, 0x73),
// with the INFORMATION field where the drive marks it valid: for a read,
// the first sector it could not transfer.
Sense sense_of(const std::uint8_t* sense, unsigned length) {
    Sense result{};
    if (length >= 14 && (sense[0] & 0x7E) == 0x70) {
        result = Sense{static_cast<std::uint8_t>(sense[2] & 0x0F), sense[12], sense[13], false, 0};
        result.info_valid = (sense[0] & 0x80) != 0;
        result.information = result.info_valid ? load_be32(sense + 3) : 0;
        return result;
    }
    if (length < 8 || (sense[0] & 0x7E) != 0x72) {
        return result;
    }
    result = Sense{static_cast<std::uint8_t>(sense[1] & 0x0F), sense[2], sense[3], false, 0};
    // Descriptors from byte 8: type, length of the rest, then the body.
    for (unsigned at = 8; at + 2 <= length && at + 2u + sense[at + 1] <= length; at += 2u + sense[at + 1]) {
        const std::uint8_t* descriptor = sense + at;
        if (descriptor[0] == kInformationDescriptor && descriptor[1] >= 10 && (descriptor[2] & 0x80) != 0 &&
            load_be32(descriptor + 4) == 0) {
            result.info_valid = true;
            result.information = load_be32(descriptor + 8);
        }
    }
    return result;
}

} // namespace

#if defined(__linux__)

CommandResult run_read_command(int fd, const std::uint8_t* cdb, std::uint8_t cdb_length, std::uint8_t* buffer,
                               std::uint32_t length) {
    std::uint8_t sense[32] = {};
    sg_io_hdr_t header{};
    header.interface_id = 'S';
    header.dxfer_direction = SG_DXFER_FROM_DEV;
    header.cmd_len = cdb_length;
    header.mx_sb_len = sizeof sense;
    header.dxfer_len = length;
    header.dxferp = buffer;
    header.cmdp = const_cast<std::uint8_t*>(cdb);
    header.sbp = sense;
    header.timeout = kTimeoutMs;
    CommandResult result{};
    if (ioctl(fd, SG_IO, &header) != 0) {
        result.error = errno;
        return result;
    }
    result.sent = true;
    result.good = header.status == 0 && header.host_status == 0 && (header.driver_status & 0x0F) == 0;
    const int resid = header.resid < 0 ? 0 : header.resid;
    result.moved = static_cast<std::uint32_t>(resid) < length ? length - static_cast<std::uint32_t>(resid) : 0;
    if (!result.good) {
        result.sense = sense_of(sense, header.sb_len_wr);
    }
    return result;
}

#else

CommandResult run_read_command(int, const std::uint8_t*, std::uint8_t, std::uint8_t*, std::uint32_t) {
    CommandResult result{};
    result.error = ENOTTY;
    return result;
}

#endif

APIRET status_of_sense(const Sense& sense) {
    switch (sense.key) {
    case kNotReady:
    case kUnitAttention: // the disc was changed or the drive reset
        return ERROR_NOT_READY;
    case kMediumError:
        return ERROR_CRC;
    case kHardwareError:
        return ERROR_GEN_FAILURE;
    case kIllegalRequest:
        switch (sense.code) {
        case kLbaOutOfRange:
        case kEndOfUserArea:
            return ERROR_SECTOR_NOT_FOUND;
        case kIllegalModeForTrack:
            return ERROR_READ_FAULT;
        case kInvalidOperationCode:
        case kInvalidFieldInCdb:
            return ERROR_BAD_COMMAND;
        default:
            return ERROR_GEN_FAILURE;
        }
    default: // no sense data: a read that failed without saying why
        return ERROR_CRC;
    }
}

bool means_no_pass_through(int error) {
    return error == ENOTTY || error == EINVAL;
}

bool illegal_request(const Sense& sense) {
    return sense.key == kIllegalRequest;
}

bool refused_command(const Sense& sense) {
    return sense.key == kIllegalRequest && (sense.code == kInvalidOperationCode || sense.code == kInvalidFieldInCdb);
}
