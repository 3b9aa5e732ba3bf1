// Reading a CD drive's raw sectors: READ CD through the SCSI pass-through, the
// residue and the sector the sense data names, halving to find a bad sector
// the drive does not name, the command size the drive takes, and libcdio's
// reads for a node without pass-through; the same reads with the sectors'
// C2 error pointers or formatted Q, or both.
#include "platform/posix/drive/cd_drive.h"

#include "platform/big_endian.h"
#include "platform/disc_arithmetic.h"
#include "platform/posix/drive/cd_device.h"
#include "platform/posix/drive/cdio_disc.h"
#include "platform/posix/drive/scsi/scsi_command.h"

#include <cdio/cdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr std::uint8_t kReadCd = 0xBE;
constexpr std::uint8_t kAnySectorType = 0x00;
constexpr std::uint8_t kWholeSector = 0xF8; // sync, headers, user data, EDC/ECC: 2352 bytes of any track
constexpr std::uint8_t kReadCdLength = 12;
constexpr std::uint8_t kC2ErrorBits = 0x02;    // error field 01b: each sector followed by its C2 pointers
constexpr std::uint8_t kC2AndBlockBits = 0x04; // 10b: the pointers, then their OR and a pad byte
constexpr std::uint32_t kC2PointerBytes = 294; // a bit for each of the sector's bytes
constexpr std::uint32_t kBlockErrorBytes = 2;

// The sectors alone, or each followed by its C2 error pointers; a drive
// may take fewer sectors at once with the pointers or the Q.
constexpr ReadForm kPlainRead{0, CDROM_RAW_SECTOR_BYTES};
constexpr ReadForm kC2Read{kC2ErrorBits, CDROM_RAW_SECTOR_BYTES + kC2PointerBytes};
constexpr ReadForm kC2AndBlockRead{kC2AndBlockBits, CDROM_RAW_SECTOR_BYTES + kC2PointerBytes + kBlockErrorBytes};

std::uint32_t& chunk_of(OpenDrive& drive, const ReadForm& form) {
    if (form.sub_channel != 0) {
        return drive.device->subq_chunk;
    }
    return form.error_field == 0 ? drive.device->device_chunk : drive.device->c2_chunk;
}

std::uint32_t c2_bytes_of(const ReadForm& form) {
    return form.error_field == kC2ErrorBits ? kC2PointerBytes
           : form.error_field == 0          ? 0
                                            : kC2PointerBytes + kBlockErrorBytes;
}

// The sectors of a failed read of [lba, lba + count) before the one its
// sense data names as at fault; none when it names none. A sector outside
// the command is no sector the command failed at: the sense data is wrong,
// and the sectors after the true fault would be taken as read.
std::uint32_t sectors_before_fault(const Sense& sense, std::uint32_t lba, std::uint32_t count) {
    // Counted modulo 2^32, as the drive numbers the lead-in's sectors: a read
    // from before sector 0 may fail after it.
    if (!sense.info_valid || sense.information - lba >= count) {
        return 0;
    }
    return sense.information - lba;
}

// "Sector N" or "Sectors N to M": the sectors a failure is told of.
std::string sectors_named(std::int32_t first, std::uint32_t count) {
    if (count == 1) {
        return "Sector " + std::to_string(first);
    }
    return "Sectors " + std::to_string(first) + " to " + std::to_string(first + static_cast<std::int32_t>(count) - 1);
}

// The line after a failed read: the sector the drive names, or the one
// sector asked for, else those asked for, and what the drive said.
std::string failure_told(const Sense& sense, std::int32_t start, std::uint32_t count) {
    const auto lba = static_cast<std::uint32_t>(start);
    const bool named = sense.info_valid && sense.information - lba < count;
    const std::string sectors =
        named ? sectors_named(static_cast<std::int32_t>(sense.information), 1) : sectors_named(start, count);
    if (sense.key == 0 && sense.code == 0 && sense.qualifier == 0) {
        return sectors + ": the drive fails the read without sense data";
    }
    return sectors + ": the drive says " + sense_meaning(sense);
}

// libcdio's own read, which tells no residue.
APIRET read_through_cdio(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                         std::uint32_t& moved) {
    const int code = cdio_read_audio_sectors(drive.device->cdio, buffer, start, count);
    moved = code == DRIVER_OP_SUCCESS ? count : 0;
    if (code != DRIVER_OP_SUCCESS) {
        drive.read_failure = sectors_named(start, count) + ": the read through libcdio fails, without sense data";
    }
    return status_of_cdio(code, ERROR_CRC);
}

// One READ CD of `count` whole sectors into `buffer`; `moved` counts the
// whole sectors the drive transferred, also when it fails.
APIRET read_command(OpenDrive& drive, const ReadForm& form, std::int32_t start, std::uint32_t count,
                    std::uint8_t* buffer, std::uint32_t& moved, bool& refused) {
    moved = 0;
    refused = false;
    drive.device->read_illegal = false;
    // libcdio reads neither C2 error pointers nor the Q.
    const bool plain = form.error_field == 0 && form.sub_channel == 0;
    if (drive.device->no_pass_through) {
        return plain ? read_through_cdio(drive, start, count, buffer, moved) : ERROR_BAD_COMMAND;
    }
    const auto lba = static_cast<std::uint32_t>(start);
    std::uint8_t cdb[kReadCdLength] = {kReadCd, kAnySectorType};
    store_be32(cdb + 2, lba);
    cdb[6] = static_cast<std::uint8_t>(count >> 16); // the count's three bytes
    store_be16(cdb + 7, static_cast<std::uint16_t>(count));
    cdb[9] = kWholeSector | form.error_field;
    cdb[10] = form.sub_channel;
    const CommandResult result = run_read_command(drive.hold_fd, cdb, kReadCdLength, buffer, count * form.sector_bytes);
    if (!result.sent && means_no_pass_through(result.error)) {
        drive.device->no_pass_through = true;
        return plain ? read_through_cdio(drive, start, count, buffer, moved) : ERROR_BAD_COMMAND;
    }
    if (!result.sent) {
        // The kernel fails a transfer longer than the adapter takes with EIO.
        refused = result.error == EIO;
        drive.read_failure =
            sectors_named(start, count) + ": the system fails the command: " + std::strerror(result.error);
        return refused ? ERROR_BAD_COMMAND : result.error == ENOMEDIUM ? ERROR_NOT_READY : ERROR_GEN_FAILURE;
    }
    if (!result.good) {
        // Many host adapters leave the residue at 0 on an error, as if all
        // had moved: only the sector the sense data names as at fault
        // tells how far the drive got.
        refused = refused_command(result.sense);
        drive.device->read_illegal = illegal_request(result.sense);
        moved = refused ? 0 : sectors_before_fault(result.sense, lba, count);
        drive.read_failure = failure_told(result.sense, start, count);
        return status_of_sense(result.sense);
    }
    moved = result.moved / form.sector_bytes;
    // A good status that moved nothing is no read.
    if (moved == 0) {
        drive.read_failure = sectors_named(start, 1) + ": the drive says the read is good, yet delivers nothing";
        return ERROR_CRC;
    }
    return NO_ERROR;
}

// Sectors [start, start + count) in as few commands as the drive allows. A
// medium error at a sector the drive names is tried again alone; one it
// does not name is found by halving the failing run, without keeping the
// smaller size for the reads after it; a command the drive refuses as too
// long is halved for good.
APIRET read_run(OpenDrive& drive, const ReadForm& form, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                std::uint32_t& done) {
    done = 0;
    std::uint32_t& longest = chunk_of(drive, form);
    while (done < count) {
        const std::uint32_t left = count - done;
        const std::uint32_t chunk = left < longest ? left : longest;
        std::uint32_t moved = 0;
        bool refused = false;
        const std::int32_t at = start + static_cast<std::int32_t>(done);
        std::uint8_t* into = buffer + done * form.sector_bytes;
        const APIRET status = read_command(drive, form, at, chunk, into, moved, refused);
        done += moved;
        if (status == NO_ERROR) {
            continue; // a short transfer asks for the rest
        }
        if (refused && chunk > 1) {
            longest = chunk / 2;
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
            const APIRET again = read_run(drive, form, start + static_cast<std::int32_t>(done), 1,
                                          buffer + done * form.sector_bytes, again_done);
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
        const APIRET first = read_run(drive, form, from, failing / 2, buffer + done * form.sector_bytes, half_done);
        done += half_done;
        if (first != NO_ERROR) {
            return first;
        }
        const std::uint32_t rest_count = failing - failing / 2;
        const APIRET rest = read_run(drive, form, start + static_cast<std::int32_t>(done), rest_count,
                                     buffer + done * form.sector_bytes, half_done);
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
    const APIRET status = read_run(drive, kPlainRead, start, count, buffer, done);
    delivered = done * CDROM_RAW_SECTOR_BYTES;
    return status;
}

ReadForm c2_read_form(const OpenDrive& drive, bool with_q) {
    ReadForm form = drive.device->c2_with_block_error ? kC2AndBlockRead : kC2Read;
    if (with_q) {
        form.sector_bytes += kFormattedQBytes;
        form.sub_channel = kFormattedQ;
    }
    return form;
}

APIRET read_cd_device_form(OpenDrive& drive, const ReadForm& form, std::int32_t start, std::uint32_t count,
                           std::uint8_t* buffer, std::uint8_t* flags, std::uint8_t* q, std::uint32_t& done) {
    done = 0;
    if (chunk_of(drive, form) == 0) {
        chunk_of(drive, form) = drive.device->device_chunk;
    }
    if (form.sector_bytes == CDROM_RAW_SECTOR_BYTES) {
        return read_run(drive, form, start, count, buffer, done);
    }
    drive.device->c2_reads.resize(static_cast<std::size_t>(count) * form.sector_bytes);
    const APIRET status = read_run(drive, form, start, count, drive.device->c2_reads.data(), done);
    // Each sector's bytes, a flag where any of its pointers is set, its Q.
    const std::uint32_t c2_bytes = c2_bytes_of(form);
    for (std::uint32_t i = 0; i < done; ++i) {
        const std::uint8_t* sector = drive.device->c2_reads.data() + static_cast<std::size_t>(i) * form.sector_bytes;
        std::memcpy(buffer + static_cast<std::size_t>(i) * CDROM_RAW_SECTOR_BYTES, sector, CDROM_RAW_SECTOR_BYTES);
        const std::uint8_t* pointers = sector + CDROM_RAW_SECTOR_BYTES;
        if (c2_bytes > 0) {
            flags[i] = std::any_of(pointers, pointers + kC2PointerBytes, [](std::uint8_t bits) { return bits != 0; });
        }
        if (form.sub_channel != 0) {
            std::memcpy(q + static_cast<std::size_t>(i) * kFormattedQBytes, pointers + c2_bytes, kFormattedQBytes);
        }
    }
    return status;
}

APIRET read_cd_device_sectors_c2(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                                 std::uint8_t* flags, std::uint32_t& delivered) {
    delivered = 0;
    if (drive.device->c2_refused) {
        return ERROR_BAD_COMMAND;
    }
    std::uint32_t done = 0;
    const APIRET status =
        read_cd_device_form(drive, c2_read_form(drive, false), start, count, buffer, flags, nullptr, done);
    // Refused even for one sector: some drives give the pointers only with
    // their block error byte; else the drive gives none.
    if (status == ERROR_BAD_COMMAND && !drive.device->c2_with_block_error) {
        drive.device->c2_with_block_error = true;
        drive.device->c2_chunk = drive.device->device_chunk;
        return read_cd_device_sectors_c2(drive, start, count, buffer, flags, delivered);
    }
    if (status == ERROR_BAD_COMMAND) {
        drive.device->c2_refused = true;
        return status;
    }
    delivered = done * CDROM_RAW_SECTOR_BYTES;
    return status;
}
