// A Nero image read by our own code: the chunks after its sectors, and the
// disc they describe. The nrg/ folder's header. Internal to the image room.
#pragma once

#include "platform/posix/image/common/image_marks.h"
#include "platform/posix/model/open_drive.h"

#include <cstdint>
#include <string>
#include <vector>

// Nero's mode of a track of mode 2 form 1 sectors stored as their 2048
// bytes of user data (mode 1 ones are mode 0).
constexpr std::uint8_t kNeroMode2Form1 = 2;

// One track as the chunks give it: where its sectors lie in the file, how
// many bytes a sector takes there, and where it lies on the disc.
struct NrgTrack {
    std::uint8_t number;
    std::uint8_t session;       // from 1
    std::uint8_t control;       // as TrackLayout keeps it, from the cue points or the track's mode
    std::uint8_t mode;          // Nero's track mode byte: kNeroMode2Form1 for a cooked 2048-byte mode 2 track
    std::uint32_t sector_bytes; // 2352, 2448, 2048 or 2336
    std::int64_t file_start;    // the first byte of its index 0 (or 1) part in the file
    std::int64_t file_end;      // the byte after its last one
    std::int32_t first_sector;  // disc sector of file_start; -150 for a first track kept with its pregap
    std::int32_t start;         // disc sector of its index 1
};

struct NrgImage {
    std::int64_t sectors_end; // the first chunk's byte: every track's sectors lie before it
    std::vector<NrgTrack> tracks;
    std::vector<std::int32_t> session_lead_out; // from cue points, by session from 0; empty when none told it
    std::vector<std::uint32_t> session_tracks;  // from SINF
    bool dao;                                   // DAOI/DAOX: starts from the cue points
    std::string catalog;                        // DAOI/DAOX's UPC/EAN, "" where it gives none
    std::string isrc[kMaxTracks + 1];           // DAOI/DAOX's, by track number; "" where it gives none
    GivenMarks marks[kMaxTracks + 1];           // the cue points' index 0 and index 2 and on, by track number
    std::vector<std::uint8_t> text_packs;       // CDTX: the lead-in's CD-TEXT packs, 18 bytes each with their CRC
};

// Reads the footer and walks the chunks of the image open as `fd`, every
// length and offset checked against the file's size. On failure `reason`
// says what is wrong.
bool read_nrg_chunks(int fd, NrgImage& image, std::string& reason);

// Opens the Nero image held as drive.hold_fd: its table of contents from the
// chunks and its sectors as spans of the file. On failure `reason` says why.
APIRET open_nrg_image(OpenDrive& drive, std::string& reason);
