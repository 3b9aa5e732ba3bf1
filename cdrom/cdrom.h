// The CD-ROM drive: opening it, the device requests with their byte-exact
// packets, the disc's track table and sector arithmetic, and the listing.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

using DriveHandle = std::uint32_t;

// A disc address as minute (bits 16-23), second (8-15) and frame (0-7).
using MsfAddress = std::uint32_t;

// Parameter packet of the drive requests. Requests that carry only the
// signature are handed its first 4 bytes; IOCD_READ_LONG gets all 14.
struct CdParmPacket {
    char signature[4];
    std::uint8_t addressing_mode; // 0: start_sector is a logical (HSG) sector number
    Le16 sector_count;
    Le32 start_sector; // signed sector number
    std::uint8_t reserved;
    std::uint8_t interleave_size;
    std::uint8_t interleave_skip;
};
static_assert(sizeof(CdParmPacket) == CDROM_READ_PARM_LENGTH && CDROM_READ_PARM_LENGTH == 14);
static_assert(offsetof(CdParmPacket, signature) == 0);
static_assert(offsetof(CdParmPacket, addressing_mode) == CDROM_READ_ADDRESSING_MODE_AT &&
              CDROM_READ_ADDRESSING_MODE_AT == 4);
static_assert(offsetof(CdParmPacket, sector_count) == CDROM_READ_SECTOR_COUNT_AT && CDROM_READ_SECTOR_COUNT_AT == 5);
static_assert(offsetof(CdParmPacket, start_sector) == CDROM_READ_START_SECTOR_AT && CDROM_READ_START_SECTOR_AT == 7);
static_assert(offsetof(CdParmPacket, reserved) == 11);
static_assert(offsetof(CdParmPacket, interleave_size) == 12);
static_assert(offsetof(CdParmPacket, interleave_skip) == 13);

// Parameter packet of IOCD_GETAUDIOTRACK.
struct TrackParmPacket {
    char signature[4];
    std::uint8_t track;
};
static_assert(sizeof(TrackParmPacket) == CDROM_TRACK_PARM_LENGTH && CDROM_TRACK_PARM_LENGTH == 5);
static_assert(offsetof(TrackParmPacket, signature) == 0);
static_assert(offsetof(TrackParmPacket, track) == CDROM_TRACK_NUMBER_AT && CDROM_TRACK_NUMBER_AT == 4);

// Answer of IOCD_GETAUDIODISK.
struct DiscInfo {
    std::uint8_t first_track;
    std::uint8_t last_track;
    Le32 lead_out; // MsfAddress
};
static_assert(sizeof(DiscInfo) == CDROM_DISC_INFO_LENGTH && CDROM_DISC_INFO_LENGTH == 6);
static_assert(offsetof(DiscInfo, first_track) == 0);
static_assert(offsetof(DiscInfo, last_track) == 1);
static_assert(offsetof(DiscInfo, lead_out) == CDROM_DISC_LEAD_OUT_AT && CDROM_DISC_LEAD_OUT_AT == 2);

// Answer of IOCD_GETAUDIOTRACK, written by the driver into the track table.
struct TrackEntry {
    Le32 start; // MsfAddress
    std::uint8_t control;
};
static_assert(sizeof(TrackEntry) == CDROM_TRACK_ENTRY_LENGTH && CDROM_TRACK_ENTRY_LENGTH == 5);
static_assert(offsetof(TrackEntry, start) == 0);
static_assert(offsetof(TrackEntry, control) == CDROM_TRACK_CONTROL_AT && CDROM_TRACK_CONTROL_AT == 4);

// Answer of CDROMDISK_GETREADCAPS.
struct ReadCaps {
    Le32 cache_bytes;   // 0: the drive tells none
    std::uint8_t flags; // READ_CAPS_C2_POINTERS, READ_CAPS_STABLE
    std::uint8_t reserved;
};
static_assert(sizeof(ReadCaps) == CDROM_READ_CAPS_LENGTH && CDROM_READ_CAPS_LENGTH == 6);
static_assert(offsetof(ReadCaps, cache_bytes) == CDROM_READ_CAPS_CACHE_AT && CDROM_READ_CAPS_CACHE_AT == 0);
static_assert(offsetof(ReadCaps, flags) == CDROM_READ_CAPS_FLAGS_AT && CDROM_READ_CAPS_FLAGS_AT == 4);

// Answer of CDROMDISK_GETINQUIRY.
struct DriveInquiry {
    char vendor[CDROM_INQUIRY_VENDOR_LENGTH];
    char product[CDROM_INQUIRY_PRODUCT_LENGTH];
    char revision[CDROM_INQUIRY_REVISION_LENGTH];
};
static_assert(sizeof(DriveInquiry) == CDROM_INQUIRY_LENGTH && CDROM_INQUIRY_LENGTH == 28);
static_assert(offsetof(DriveInquiry, vendor) == CDROM_INQUIRY_VENDOR_AT && CDROM_INQUIRY_VENDOR_AT == 0);
static_assert(offsetof(DriveInquiry, product) == CDROM_INQUIRY_PRODUCT_AT && CDROM_INQUIRY_PRODUCT_AT == 8);
static_assert(offsetof(DriveInquiry, revision) == CDROM_INQUIRY_REVISION_AT && CDROM_INQUIRY_REVISION_AT == 24);

// Answer of CDROMAUDIO_GETCATALOG.
struct DiscCatalog {
    std::uint8_t known; // 1: the disc has a media catalog number
    char digits[CDROM_CATALOG_DIGITS];
};
static_assert(sizeof(DiscCatalog) == CDROM_CATALOG_LENGTH && CDROM_CATALOG_LENGTH == 14);
static_assert(offsetof(DiscCatalog, digits) == 1);

// Answer of CDROMAUDIO_GETTRACKISRC.
struct TrackIsrc {
    std::uint8_t known; // 1: the track has an ISRC
    char code[CDROM_ISRC_CHARACTERS];
};
static_assert(sizeof(TrackIsrc) == CDROM_ISRC_LENGTH && CDROM_ISRC_LENGTH == 13);
static_assert(offsetof(TrackIsrc, code) == 1);

// One sector's record in the answers of CDROMDISK_READLONG_SUBQ and
// CDROMDISK_READLONG_C2_SUBQ, and the answer of CDROMAUDIO_GETPOSITION.
struct SectorPosition {
    std::uint8_t known;   // 1: a position frame with a right CRC; 0: the sector's Q tells none
    std::uint8_t control; // TRACK_CONTROL_* bits
    std::uint8_t track;   // 1 to 99, or POSITION_LEAD_OUT
    std::uint8_t index;   // 0 in a pause
    Le32 absolute;        // signed sector number
    Le32 relative;        // signed: sectors from the track's INDEX 01, negative in its pause
};
static_assert(sizeof(SectorPosition) == CDROM_POSITION_LENGTH && CDROM_POSITION_LENGTH == 12);
static_assert(offsetof(SectorPosition, known) == CDROM_POSITION_KNOWN_AT && CDROM_POSITION_KNOWN_AT == 0);
static_assert(offsetof(SectorPosition, control) == CDROM_POSITION_CONTROL_AT && CDROM_POSITION_CONTROL_AT == 1);
static_assert(offsetof(SectorPosition, track) == CDROM_POSITION_TRACK_AT && CDROM_POSITION_TRACK_AT == 2);
static_assert(offsetof(SectorPosition, index) == CDROM_POSITION_INDEX_AT && CDROM_POSITION_INDEX_AT == 3);
static_assert(offsetof(SectorPosition, absolute) == CDROM_POSITION_ABSOLUTE_AT && CDROM_POSITION_ABSOLUTE_AT == 4);
static_assert(offsetof(SectorPosition, relative) == CDROM_POSITION_RELATIVE_AT && CDROM_POSITION_RELATIVE_AT == 8);

// Parameter packet of CDROMAUDIO_GETTEXT.
struct TextParmPacket {
    char signature[4];
    std::uint8_t track; // 0: the disc's own
    std::uint8_t field; // CD_TEXT_TITLE, ...
};
static_assert(sizeof(TextParmPacket) == CDROM_TEXT_PARM_LENGTH && CDROM_TEXT_PARM_LENGTH == 6);
static_assert(offsetof(TextParmPacket, track) == CDROM_TEXT_TRACK_AT && CDROM_TEXT_TRACK_AT == 4);
static_assert(offsetof(TextParmPacket, field) == CDROM_TEXT_FIELD_AT && CDROM_TEXT_FIELD_AT == 5);

// A track's entry lies at index track - 1 of the track table, one block of
// (last_track + 2) entries filled by the driver in place.
using TrackTable = TrackEntry*;

// Where the tracks end that a later session follows: by track number, the
// sector at which their session's lead-out begins; 0 for every other track.
struct SessionEnds {
    std::int32_t lead_out[256];
};

// The sectors to copy of a track: first_sector up to end_sector, exclusive.
struct GrabExtent {
    std::int32_t first_sector;
    std::int32_t end_sector;
};

// The packet with the given signature and every other field 0.
void prepare_parm_packet(CdParmPacket& packet, const char (&signature)[4]);

// Opens the drive for direct, read-only, exclusive access. On failure prints
// the line the status selects and ends the process with status 3.
DriveHandle open_drive(const char* drive_name);

// The requests print their own "sys%04u" line on failure and return false.
bool get_driver(DriveHandle drive, CdParmPacket& packet);
bool reset_drive(DriveHandle drive, CdParmPacket& packet);
bool get_audio_disk(DriveHandle drive, CdParmPacket& packet, DiscInfo& disc);

// The track's entry as the driver answers it; CDROM_NO_SUCH_TRACK, with
// nothing printed, for a number the disc has no track of; any other failure
// prints its line.
APIRET get_audio_track(DriveHandle drive, const CdParmPacket& packet, std::uint8_t track, TrackEntry& entry);

// The lead-out of the session of `track`; prints nothing, since a driver
// that knows no sessions refuses it.
APIRET get_session_end(DriveHandle drive, const CdParmPacket& packet, std::uint8_t track, MsfAddress& lead_out);

struct ReadResult {
    APIRET status;
    std::uint32_t delivered; // bytes
};

// Raw sectors as set in the packet's sector_count and start_sector, into a
// buffer the driver is told holds `length` bytes. Prints nothing.
ReadResult read_long(DriveHandle drive, CdParmPacket& packet, void* buffer, std::uint32_t length);

// The same with a C2 flag byte a sector behind the sectors' bytes;
// ERROR_BAD_COMMAND where the drive will not give them. Prints nothing.
ReadResult read_long_c2(DriveHandle drive, CdParmPacket& packet, void* buffer, std::uint32_t length);

// The same with a SectorPosition a sector behind the sectors' bytes (and
// behind the C2 flags in the second); ERROR_BAD_COMMAND where the drive gives
// no sub-channel with its reads. Print nothing.
ReadResult read_long_subq(DriveHandle drive, CdParmPacket& packet, void* buffer, std::uint32_t length);
ReadResult read_long_c2_subq(DriveHandle drive, CdParmPacket& packet, void* buffer, std::uint32_t length);

// Where the drive's sub-channel says it is: the sector it read last. False,
// with `position` all zeros, where the drive cannot tell. Prints nothing.
bool get_position(DriveHandle drive, const CdParmPacket& packet, SectorPosition& position);

// The CD-TEXT of one field of a track (0: the disc), in UTF-8, into `text`
// with a terminating NUL; "" where the disc has none or the drive reads no
// CD-TEXT (then ERROR_BAD_COMMAND). `text` holds CDROM_TEXT_MAX + 1 bytes.
// Prints nothing.
APIRET get_cd_text(DriveHandle drive, const CdParmPacket& packet, std::uint8_t track, std::uint8_t field,
                   char (&text)[CDROM_TEXT_MAX + 1]);

// How far the drive's reads may be trusted. A driver that does not know the
// request (ERROR_BAD_COMMAND), or refuses it otherwise, gives no C2 flags and
// is not stable; a cache of unknown size is taken as 8 MiB. Prints nothing.
ReadCaps get_read_caps(DriveHandle drive, const CdParmPacket& packet);

// Who made the drive, as the driver answers; false where it does not know
// the request (a disc image) or refuses it. Prints nothing.
bool get_drive_inquiry(DriveHandle drive, const CdParmPacket& packet, DriveInquiry& inquiry);

// The disc's media catalog number as the driver answers it; known 0 where
// the driver does not know the request or refuses it, and where it answers
// all zeros. Prints nothing.
DiscCatalog get_catalog(DriveHandle drive, const CdParmPacket& packet);

// The track's ISRC as the driver answers it; known 0 where the driver does
// not know the request or refuses it. Prints nothing.
TrackIsrc get_track_isrc(DriveHandle drive, const CdParmPacket& packet, std::uint8_t track);

// Sector number of an address; 00:02:00 is sector 0.
std::int32_t msf_to_sector(MsfAddress address);

// A count of sectors as minutes and seconds, "%02lu:%02lu", in one static
// buffer that the next call overwrites.
const char* format_duration(std::uint32_t sectors);

// The first track the table holds: a disc that claims a track 0 has no slot
// for it, so its table begins at track 1.
std::uint8_t first_table_track(const DiscInfo& disc);

// Allocates the table and fills it with one request per track, then asks
// where each session ends; on failure prints its message and returns false
// (the table, if allocated, is kept). A disc image's sheet may skip numbers
// between the first and last track: their entries are marked as no track.
bool read_track_table(DriveHandle drive, const CdParmPacket& packet, const DiscInfo& disc, TrackTable& table,
                      SessionEnds& ends);

// Whether the disc has a track of this number, from the first to the last.
bool track_on_disc(const TrackTable& table, std::uint32_t track);

// The number of the track on the disc after `track`; last_track + 1 after the last.
std::uint32_t next_track(const TrackTable& table, const DiscInfo& disc, std::uint32_t track);

void list_contents(std::FILE* out, const TrackTable& table, const SessionEnds& ends, const DiscInfo& disc);

// Whether the track is on the disc; prints the message when it is not.
bool check_grab_track(std::uint32_t track, const DiscInfo& disc, const TrackTable& table);

// The sectors of a track that passed check_grab_track: the last track runs up
// to the lead-out, the last of a session followed by another up to its
// session's lead-out, every other one up to the start of the next track on
// the disc.
GrabExtent grab_extent(std::uint32_t track, const TrackTable& table, const SessionEnds& ends, const DiscInfo& disc);

// The sectors of the session the track lies in: from the start of the
// session's first track up to its lead-out.
GrabExtent session_extent(std::uint32_t track, const TrackTable& table, const SessionEnds& ends, const DiscInfo& disc);
