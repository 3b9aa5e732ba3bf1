// The shared model every room of platform/posix stands on: the drives
// opened by DosOpen, as the record the rooms fill and read, and the disc's
// layout. It includes none of the rooms: what a room keeps for itself lies
// behind a record of its own (drive.device, drive.image). Beside it in
// model/: the disc codes' forms, the CRC of sub-channel frames and CD-TEXT
// packs, CD-TEXT packs into texts, whole reads, errno as a status. Internal
// to platform/posix.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CdDevice;  // what the drive room keeps of an open CD drive
struct ImageHold; // what the image room keeps of an open image

constexpr int kMaxTracks = 99;

struct TrackLayout {
    std::int32_t start; // logical sector number
    std::uint8_t control;
    std::uint8_t session; // from 1
    bool skipped = false; // a number between the first and last track that no track has (a sheet skips it)
};

// The disc's table of contents, read once when the drive is opened. A disc
// of several sessions has a lead-out after each; the last one is lead_out.
struct DiscLayout {
    std::uint8_t first_track;
    std::uint8_t last_track;
    std::int32_t lead_out;                         // logical sector number
    TrackLayout tracks[kMaxTracks + 1];            // by track number
    std::uint8_t sessions;                         // how many; 1 for most discs
    std::int32_t session_lead_out[kMaxTracks + 1]; // by session number, logical sector numbers
};

// What an image's sheet tells of its tracks beyond the table of contents:
// where each track's pause (INDEX 00) and later index marks (INDEX 02 and on)
// begin, as disc sectors, and its CD-TEXT. A CD drive's come from its
// sub-channel and CD-TEXT instead, through the drive room.
constexpr int kMaxIndex = 99;
struct TrackMarkup {
    std::int32_t pause_start = -1;          // the first sector of INDEX 00; -1 where the track has no pause
    std::vector<std::int32_t> index_starts; // INDEX 02, 03, ... in order, each after the one before
};
struct DiscMarkup {
    TrackMarkup tracks[kMaxTracks + 1];               // by track number
    std::string text[kMaxTracks + 1][CD_TEXT_FIELDS]; // UTF-8, by track (0: the disc's) and CD_TEXT_* field
};

enum class DriveKind {
    device, // a CD drive, through libcdio
    image,  // a CUE sheet, a cdrdao TOC file, an NRG image or a lone BIN, read by our own code
};

// What a disc tells of itself, as characters; "" where it tells none. An
// image's come from its sheet at the open; a CD drive's are asked for at the
// first request of each and kept.
struct DiscCodes {
    std::string catalog;              // the media catalog number: 13 digits
    std::string isrc[kMaxTracks + 1]; // by track number: 12 characters
};

struct OpenDrive {
    bool in_use;
    DriveKind kind;
    int hold_fd = -1; // the O_EXCL device descriptor or the locked sheet or image file
    DiscLayout layout;
    std::shared_ptr<CdDevice> device; // a CD drive's, made by the drive room; none for an image
    std::shared_ptr<ImageHold> image; // an image's, made by the image room; none for a CD drive
    std::string read_failure;         // what read_failure_reason adds after a failed read, or ""
    DiscCodes codes;
    DiscMarkup markup; // an image's, from its sheet; empty for a CD drive
};

// Checks a layout made from a sheet, handed over by a library or read from
// a drive: tracks numbered within 1 to 99, starts increasing from 0 and
// inside the lead-out, which a disc address can name; sessions in order,
// each ending after its last track and before the next one's first. The
// checked layout becomes the drive's; `reason` says what is wrong with one
// that is refused.
bool settle_disc_layout(const DiscLayout& layout, OpenDrive& drive, std::string& reason);
