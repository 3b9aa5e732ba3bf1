// The drives opened by DosOpen and what the request decoder asks of them.
// Internal to platform/posix.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <vector>

struct _CdIo; // libcdio's handle

constexpr int kMaxTracks = 99;

struct TrackLayout {
    std::int32_t start; // logical sector number
    std::uint8_t control;
    std::uint8_t session; // from 1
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
    device,     // a CD drive, through libcdio
    cdio_image, // a cdrdao TOC or NRG image, through libcdio
    cue_image,  // a CUE sheet (or a lone BIN), read by our own code
};

// A run of consecutive disc sectors and where their bytes come from.
struct ImageSpan {
    std::int32_t first;         // the first disc sector
    std::int32_t count;         // sectors
    int fd;                     // the file, or kSilence, or kCooked
    std::int64_t offset;        // byte offset of the first sector in the file
    std::int64_t bytes_in_file; // bytes the file has for the span; a WAV's last sector may be short
};

constexpr int kSilence = -1; // pregap and postgap sectors that lie in no file: zeros
constexpr int kCooked = -2;  // data sectors stored without their raw headers: not readable raw

struct OpenDrive {
    bool in_use;
    DriveKind kind;
    int hold_fd = -1; // the O_EXCL device descriptor or the locked image file
    _CdIo* cdio;
    DiscLayout layout;
    std::uint32_t device_chunk;   // sectors the device takes in one command
    std::vector<ImageSpan> spans; // a CUE image's sectors, in disc order
    std::vector<int> files;       // a CUE image's open files
};

// The open drive behind a handle, or nullptr.
OpenDrive* drive_for_handle(HFILE handle);

// Raw 2352-byte sectors [start, start + count) into `buffer`; every sector is
// inside the disc. Sets `delivered` to the bytes written, also on failure.
APIRET read_raw_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                        std::uint32_t& delivered);
