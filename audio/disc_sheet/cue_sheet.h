// The CUE sheet of a whole disc's copies, "Disc.cue".
#pragma once

#include "cdrom/cdrom.h"

#include <cstdint>

// One copied track as the sheet names it.
struct SheetTrack {
    std::uint8_t number;
    std::uint8_t control; // the track's control bits, for its FLAGS
    TrackIsrc isrc;
};

// The tracks copied in a run, in their order.
struct DiscSheet {
    std::uint32_t freedb; // the disc's FreeDB ID, for the REM DISCID line
    DiscCatalog catalog;
    std::uint32_t count;
    SheetTrack tracks[256]; // by order of copy; a disc may claim up to 255 tracks
};

// Writes the sheet into `name`: REM DISCID and REM COMMENT first, as other
// rippers begin theirs, then one FILE "TrackN.Wav" WAVE a track, every
// line ended in CR LF; false after the failure's lines, a file whose write
// failed removed.
bool write_cue_sheet(const char* name, const DiscSheet& sheet);
