// The entry points' requests of an open drive, each handed to the room of
// the drive's kind: the drive behind a handle, its raw sectors, how far its
// reads may be trusted and which may be asked for, the disc's codes.
// Internal to the top of platform/posix.
#pragma once

#include "platform/posix/model/open_drive.h"

#include <cstdint>
#include <string>

// The open drive behind a handle, or nullptr.
OpenDrive* drive_for_handle(HFILE handle);

// Raw 2352-byte sectors [start, start + count) into `buffer`; every sector is
// inside the disc. Sets `delivered` to the bytes written, also on failure.
APIRET read_raw_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                        std::uint32_t& delivered);

// The same with one flag byte a sector after them in `flags`, 1 where the
// drive's C2 error pointers flag the sector; ERROR_BAD_COMMAND from a drive
// that gives none and from an image.
APIRET read_raw_sectors_c2(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                           std::uint8_t* flags, std::uint32_t& delivered);

// The same with one SectorPosition (CDROM_POSITION_LENGTH bytes) a sector
// in `positions`: where the Q read with each sector says it lies; with the
// C2 flags in `flags` too unless that is null. ERROR_BAD_COMMAND from a drive
// that gives no sub-channel with its reads, and from an image asked for C2.
APIRET read_raw_sectors_subq(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                             std::uint8_t* flags, std::uint8_t* positions, std::uint32_t& delivered);

// The SectorPosition of the drive's current position, into `answer`;
// ERROR_BAD_COMMAND where the drive cannot tell.
APIRET current_position(OpenDrive& drive, std::uint8_t* answer);

// The CD-TEXT of a field of a track (0: the disc's), UTF-8, "" where there is
// none; ERROR_BAD_COMMAND where the drive reads no CD-TEXT.
APIRET disc_text(OpenDrive& drive, std::uint8_t track, std::uint8_t field, std::string& text);

// How far the drive's reads may be trusted: its cache and C2 pointers for a
// CD drive; an image's reads are stable.
struct ReadTrust {
    std::uint32_t cache_bytes;
    std::uint8_t flags; // READ_CAPS_*
};
ReadTrust read_trust(OpenDrive& drive);

// The sectors a read may ask for: a CD drive is asked also for the lead-in's
// pregap and as much past the lead-out, which many drives read; an image
// has only the disc's own sectors.
bool readable_range(const OpenDrive& drive, std::int32_t start, std::uint32_t count);

// The disc's media catalog number and a track's ISRC, "" where it has none;
// `track` is on the disc.
const std::string& disc_catalog(OpenDrive& drive);
const std::string& track_isrc(OpenDrive& drive, std::uint8_t track);

// The drive's vendor, product and revision (CDROM_INQUIRY_LENGTH bytes);
// false for an image and for a drive that tells none.
bool drive_inquiry(OpenDrive& drive, std::uint8_t* answer);
