// The drives opened by DosOpen: the record every room fills and reads, and
// the disc's layout. Internal to platform/posix.
#pragma once

#include "platform/platform.h"
#include "platform/posix/audio_file/audio_file.h"
#include "platform/posix/image/common/raw_sector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CdDevice; // what the drive room keeps of an open CD drive
struct ChdImage; // an open CHD, read by the image room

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

enum class DriveKind {
    device, // a CD drive, through libcdio
    image,  // a CUE sheet, a cdrdao TOC file, an NRG image or a lone BIN, read by our own code
};

enum class SpanKind : std::uint8_t {
    file,       // bytes of a file of the image
    silence,    // pregap, postgap and padding in no file: zeros
    cooked,     // data sectors stored without their raw parts, built raw as they are read
    mode0,      // mode 0 sectors of a TOC file: not built raw, reads fail
    no_sector,  // the lead-out and lead-in between two sessions: no sector to read
    decoded,    // samples of a FLAC or WavPack file of the image, decoded as they are read
    chd,        // frames of a CHD: file_offset is the first one's byte in its hunks, 2448 bytes a frame
    chd_cooked, // frames of a CHD data track stored cooked, as chd spans are: built raw as they are read
};

// A run of consecutive disc bytes and where they come from. Disc bytes count
// from the first byte of sector 0; the spans of an image follow each other
// without a hole from there to the lead-out.
struct ImageSpan {
    std::int64_t disc_byte;
    std::int64_t bytes;
    SpanKind kind;
    bool swap;                      // the file holds big-endian samples: swap each pair of bytes
    int fd;                         // for SpanKind::file and cooked; -1 for a cooked span of zeros
    std::int64_t file_offset;       // where the span's first byte lies in the file, or in its decoded samples
    std::int32_t file_sector_bytes; // a sector's bytes in the file: 2352, or 2448 with sub-channel data after it;
                                    // for SpanKind::cooked, cooked_bytes(cooked_form) or more with sub-channel
    std::int32_t decoder;           // for SpanKind::decoded: which of the drive's decoders
    CookedForm cooked_form;         // for SpanKind::cooked: how each sector is stored
};

// A file of a disc image, open while the image is: named once however often
// the sheet names it.
struct ImageFileHold {
    int fd;
    std::uint64_t device;
    std::uint64_t inode;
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
    std::shared_ptr<CdDevice> device;   // a CD drive's, made by the drive room; none for an image
    std::vector<ImageSpan> spans;       // an image's bytes, in disc order
    std::vector<ImageFileHold> files;   // an image's open files
    std::vector<LosslessFile> decoders; // one for each FLAC or WavPack file of an image
    std::shared_ptr<ChdImage> chd;      // the CHD an image is, or none
    std::string read_failure;           // what read_failure_reason adds after a failed read, or ""
    DiscCodes codes;
};

// Checks a layout made from a sheet, handed over by a library or read from
// a drive: tracks numbered within 1 to 99, starts increasing from 0 and
// inside the lead-out, which a disc address can name; sessions in order,
// each ending after its last track and before the next one's first. The
// checked layout becomes the drive's; `reason` says what is wrong with one
// that is refused.
bool settle_disc_layout(const DiscLayout& layout, OpenDrive& drive, std::string& reason);
