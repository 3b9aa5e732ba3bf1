// The CD drive room: a CD-ROM device node opened and held, its table of
// contents and sessions, and its raw sectors read with MMC commands through
// the kernel's SCSI pass-through, or through libcdio for a node that takes
// none; the drive's read caps and C2 error pointers for checked copies, and
// its INQUIRY for the log; what the sub-channel Q tells (each sector's
// position read with it, the current position, the catalog number and
// ISRCs) and the disc's CD-TEXT.
// Keeps to itself, behind drive.device (cd_device.h): the device node
// checks, the SCSI commands and their sense data, the read retries, the full
// TOC, the Q's and the CD-TEXT packs' decoding (sub_channel/), everything of
// libcdio.
#pragma once

#include "platform/posix/model/open_drive.h"

#include <cstdint>
#include <string>

// What a CD drive tells of its reads in its capabilities page, asked for
// once, at the first request that needs it.
struct DriveReadCaps {
    bool known;
    bool c2_pointers;          // it can give C2 error pointers with a read
    std::uint32_t cache_bytes; // its buffer, 0 when it tells none
};

// Opens the CD device node `path` (exclusively unless `exclusive` is false)
// into drive.hold_fd and drive.device, waits while the drive becomes ready and
// reads its layout. `why` says what the node is when it is no CD drive, or
// that this user may not open it (and which group may).
APIRET open_cd_device(const char* path, bool exclusive, OpenDrive& drive, std::string& why);

// Raw 2352-byte sectors from the drive, audio and data alike.
APIRET read_cd_device_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                              std::uint32_t& delivered);

// The same sectors, each followed in `flags` by one byte, 1 where the
// drive's C2 error pointers flag any of its bytes. ERROR_BAD_COMMAND where
// the drive gives no C2 pointers: it refused them (from then on at once),
// or the node takes no commands.
APIRET read_cd_device_sectors_c2(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                                 std::uint8_t* flags, std::uint32_t& delivered);

// The same sectors with one SectorPosition (CDROM_POSITION_LENGTH bytes) a
// sector in `positions`, decoded from the formatted Q the drive reads with
// each (READ CD sub-channel 010b), and with the C2 flags in `flags` unless
// that is null. A Q with a wrong CRC, or no position frame (a catalog or
// ISRC frame), is unknown; one the drive gives in binary is read so; each
// position is the one its Q tells, also where that is a sector beside the
// one read. ERROR_BAD_COMMAND where the drive gives no sub-channel with its
// reads: it refused them (from then on at once), or the node takes no
// commands; any other failure as the plain read's.
APIRET read_cd_device_sectors_subq(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                                   std::uint8_t* flags, std::uint8_t* positions, std::uint32_t& delivered);

// READ SUB-CHANNEL's current position (format 01h) as a SectorPosition into
// `answer`, through libcdio for a node that takes no commands;
// ERROR_BAD_COMMAND where the drive tells none.
APIRET cd_device_position(OpenDrive& drive, std::uint8_t* answer);

// The disc's CD-TEXT of a field of a track (0: the disc's), UTF-8, "" where
// the disc has none: READ TOC/PMA/ATIP format 5 at the first call (libcdio's
// reading for a node that takes no commands), its packs decoded and kept;
// ERROR_BAD_COMMAND where the drive reads none.
APIRET cd_device_text(OpenDrive& drive, std::uint8_t track, std::uint8_t field, std::string& text);

// What the drive's capabilities page tells of its reads, asked for at the
// first call; nothing for a node that takes no commands.
const DriveReadCaps& cd_device_read_caps(OpenDrive& drive);

// Whether the drive has refused a read with C2 error pointers, and is asked
// for them no more.
bool cd_device_refused_c2(const OpenDrive& drive);

// Whether the node takes commands through the pass-through; one that has
// refused them is read through libcdio.
bool cd_device_takes_commands(const OpenDrive& drive);

// What the disc tells through READ SUB-CHANNEL: its media catalog number
// and a track's ISRC, each asked for at the first call and kept; "" where the
// drive tells none (not valid, all zero, not of the code's form) and for a
// node that takes no commands.
const std::string& cd_device_catalog(OpenDrive& drive);
const std::string& cd_device_isrc(OpenDrive& drive, std::uint8_t track);

// The drive's SCSI INQUIRY: vendor, product and revision as it gives them,
// into CDROM_INQUIRY_LENGTH bytes; false where the drive gives none or the
// node takes no commands.
bool cd_device_inquiry(OpenDrive& drive, std::uint8_t* answer);

// libcdio logs through a handler that would print to standard error and end
// the process on errors; this one keeps it silent. Safe to call repeatedly.
void silence_cdio_log();

void close_cdio(OpenDrive& drive);
