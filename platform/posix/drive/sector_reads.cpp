// Reading a CD drive's raw sectors: READ CD through the SCSI pass-through, the
// residue and the sector the sense data names, halving to find a bad sector
// the drive does not name, the command size the drive takes, and libcdio's
// reads for a node without pass-through.
#include "platform/posix/drive/cd_drive.h"

#include "platform/big_endian.h"
#include "platform/disc_arithmetic.h"
#include "platform/posix/drive/cdio_disc.h"
#include "platform/posix/drive/scsi_command.h"

#include <cdio/cdio.h>

#include <cerrno>

namespace {

constexpr std::uint8_t kReadCd = 0xBE;
constexpr std::uint8_t kAnySectorType = 0x00;
constexpr std::uint8_t kWholeSector = 0xF8; // sync, headers, user data, EDC/ECC: 2352 bytes of any track
constexpr std::uint8_t kReadCdLength = 12;

// The sectors of a failed read of [lba, lba + count) before the one its
// sense data names as at fault; none when it names none. A sector outside
// the command is no sector the command failed at: the sense data is wrong,
// and the sectors after the true fault would be taken as read.
std::uint32_t sectors_before_fault(const Sense& sense, std::uint32_t lba, std::uint32_t count) {
    if (!sense.info_valid || sense.information < lba || sense.information - lba >= count) {
        return 0;
    }
    return sense.information - lba;
}

// libcdio's own read, which tells no residue.
APIRET read_through_cdio(const OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                         std::uint32_t& moved) {
    const int code = cdio_read_audio_sectors(drive.cdio, buffer, start, count);
    moved = code == DRIVER_OP_SUCCESS ? count : 0;
    return status_of_cdio(code, ERROR_CRC);
}

// One READ CD of `count` whole sectors into `buffer`; `moved` counts the
// whole sectors the drive transferred, also when it fails.
APIRET read_command(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                    std::uint32_t& moved, bool& refused) {
    moved = 0;
    refused = false;
    if (drive.no_pass_through) {
        return read_through_cdio(drive, start, count, buffer, moved);
    }
    const auto lba = static_cast<std::uint32_t>(start);
    std::uint8_t cdb[kReadCdLength] = {kReadCd, kAnySectorType};
    store_be32(cdb + 2, lba);
    cdb[6] = static_cast<std::uint8_t>(count >> 16); // the count's three bytes
    store_be16(cdb + 7, static_cast<std::uint16_t>(count));
    cdb[9] = kWholeSector;
    // cdb[10]: no subchannel
    const CommandResult result =
        run_read_command(drive.hold_fd, cdb, kReadCdLength, buffer, count * CDROM_RAW_SECTOR_BYTES);
    if (!result.sent && means_no_pass_through(result.error)) {
        drive.no_pass_through = true;
        return read_through_cdio(drive, start, count, buffer, moved);
    }
    if (!result.sent) {
        // The kernel fails a transfer longer than the adapter takes with EIO.
        refused = result.error == EIO;
        return refused ? ERROR_BAD_COMMAND : result.error == ENOMEDIUM ? ERROR_NOT_READY : ERROR_GEN_FAILURE;
    }
    if (!result.good) {
        // Many host adapters leave the residue at 0 on an error, as if all
        // had moved: only the sector the sense data names as at fault
        // tells how far the drive got.
        refused = refused_command(result.sense);
        moved = refused ? 0 : sectors_before_fault(result.sense, lba, count);
        return status_of_sense(result.sense);
    }
    moved = result.moved / CDROM_RAW_SECTOR_BYTES;
    // A good status that moved nothing is no read.
    return moved == 0 ? ERROR_CRC : NO_ERROR;
}

// Sectors [start, start + count) in as few commands as the drive allows. A
// medium error at a sector the drive names is tried again alone; one it
// does not name is found by halving the failing run, without keeping the
// smaller size for the reads after it; a command the drive refuses as too
// long is halved for good.
APIRET read_run(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer, std::uint32_t& done) {
    done = 0;
    while (done < count) {
        const std::uint32_t left = count - done;
        const std::uint32_t chunk = left < drive.device_chunk ? left : drive.device_chunk;
        std::uint32_t moved = 0;
        bool refused = false;
        const std::int32_t at = start + static_cast<std::int32_t>(done);
        std::uint8_t* into = buffer + done * CDROM_RAW_SECTOR_BYTES;
        const APIRET status = read_command(drive, at, chunk, into, moved, refused);
        done += moved;
        if (status == NO_ERROR) {
            continue; // a short transfer asks for the rest
        }
        if (refused && chunk > 1) {
            drive.device_chunk = chunk / 2;
            continue;
        }
        // Only a medium error is worth searching for the sector at fault:
        // a sector out of range, of another mode or a drive not ready
        // fails the same way however the run is cut.
        if (chunk - moved <= 1 || status != ERROR_CRC) {
            return status;
        }
        // The drive named the sector at fault: that sector alone, once,
        // rather than halving through it again.
        if (moved > 0) {
            std::uint32_t again_done = 0;
            const APIRET again = read_run(drive, start + static_cast<std::int32_t>(done), 1,
                                          buffer + done * CDROM_RAW_SECTOR_BYTES, again_done);
            done += again_done;
            if (again != NO_ERROR) {
                return again;
            }
            continue;
        }
        // Halve the failing run: the first half, then the rest.
        const std::uint32_t failing = chunk - moved;
        std::uint32_t half_done = 0;
        const std::int32_t from = start + static_cast<std::int32_t>(done);
        const APIRET first = read_run(drive, from, failing / 2, buffer + done * CDROM_RAW_SECTOR_BYTES, half_done);
        done += half_done;
        if (first != NO_ERROR) {
            return first;
        }
        const std::uint32_t rest_count = failing - failing / 2;
        const APIRET rest = read_run(drive, start + static_cast<std::int32_t>(done), rest_count,
                                     buffer + done * CDROM_RAW_SECTOR_BYTES, half_done);
        done += half_done;
        if (rest != NO_ERROR) {
            return rest;
        }
    }
    return NO_ERROR;
}

} // namespace

APIRET read_cd_device_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                              std::uint32_t& delivered) {
    std::uint32_t done = 0;
    const APIRET status = read_run(drive, start, count, buffer, done);
    delivered = done * CDROM_RAW_SECTOR_BYTES;
    return status;
}
