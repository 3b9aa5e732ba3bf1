// The CUE sheet of a whole disc's copies, "Disc.cue".
#pragma once

#include "audio/disc_marks/disc_marks.h"
#include "cdrom/cdrom.h"

#include <cstdint>

// One copied track as the sheet names it, and the disc sectors its file
// holds: from the track's INDEX 01 to where its copy ends.
struct SheetTrack {
    std::uint8_t number;
    std::uint8_t control; // the track's control bits, for its FLAGS
    TrackIsrc isrc;
    std::int32_t first; // [first, end): the sectors of "TrackN.Wav"
    std::int32_t end;
};

// The tracks copied in a run, in their order.
struct DiscSheet {
    std::uint32_t freedb; // the disc's FreeDB ID, for the REM DISCID line
    DiscCatalog catalog;
    std::int32_t hidden_end; // "Track0.Wav" holds the hidden track, disc sectors [0, hidden_end); 0: none
    std::uint32_t count;
    SheetTrack tracks[256]; // by order of copy; a disc may claim up to 255 tracks
};

// Writes the sheet into `name`: REM DISCID and REM COMMENT first, as other
// rippers begin theirs, the catalog and the disc's CD-TEXT, then one FILE
// "TrackN.Wav" WAVE a track (and "Track0.Wav" before them for the hidden
// track), every line ended in CR LF. Each track's pause and index marks
// stand in the file that holds their sectors, at their place in it: a pause
// in the file before the track's own, as "gaps appended" sheets have it; a
// pause that no file holds is a PREGAP. False after the failure's lines, a
// file whose write failed removed.
bool write_cue_sheet(const char* name, const DiscSheet& sheet, const DiscMarks& marks);
