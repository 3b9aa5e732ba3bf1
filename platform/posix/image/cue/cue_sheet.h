// A CUE sheet read into its files, tracks and indexes, and laid out as the
// disc it describes. The cue/ folder's header. Internal to the image room.
#pragma once

#include "platform/posix/image/common/raw_sector.h"
#include "platform/posix/image/sheet/sheet_text.h"
#include "platform/posix/model/open_drive.h"

#include <map>
#include <string>
#include <vector>

struct CueFile {
    std::string name;
    std::string type; // in upper case
    std::string type_as_written;
    int line;
};

struct CueIndex {
    int number;
    std::size_t file;
    std::int64_t frame; // sectors from the file's start
    int line;
};

struct CueTrack {
    int number;
    int line;
    std::string mode;
    std::int32_t sector_bytes; // in the file
    bool audio;
    bool raw;        // readable as 2352-byte sectors
    CookedForm form; // how a track that is not raw is stored
    std::uint8_t control;
    std::int64_t pregap;
    std::int64_t postgap;
    int pregap_line; // of the PREGAP and POSTGAP lines, 0 where there is none
    int postgap_line;
    int session;
    bool file_after; // a FILE line follows the TRACK line
    std::vector<CueIndex> indexes;
    std::string isrc;                 // "" where the sheet gives none
    bool placeholder;                 // MODEx/2xxx, as written in `mode`: a data track a ripper did not copy
    std::string text[CD_TEXT_FIELDS]; // UTF-8, by CD_TEXT_* field; "" where the sheet gives none
};

// The lead-out and lead-in before a session, in sectors; -1 where the sheet
// says nothing.
struct SessionGap {
    std::int64_t lead_out = -1;
    std::int64_t lead_in = -1;
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
    int session = 1;
    std::string catalog;              // "" where the sheet gives none
    std::map<int, SessionGap> gaps;   // by the number of the session they come before
    std::string text[CD_TEXT_FIELDS]; // the disc's: the text lines before the first TRACK
};

// Whether the track starts at this INDEX of its: its INDEX 01, or an audio
// track's INDEX 00 alone at the start of its file (one file a track, each
// opening with its INDEX 00 and naming no INDEX 01).
bool starts_track(const CueTrack& track, const CueIndex& index);

// Reads over the tracks a ripper lists for data tracks it did not copy: each
// placeholder (MODEx/2xxx) with no INDEX or an INDEX 00 alone, with any file
// no INDEX uses that stands with it, and a first or last data track of no
// INDEX and no file of its own. A placeholder with another INDEX is refused.
bool read_over_uncopied_tracks(CueSheet& sheet, SheetRefusal& refusal);

// Reads the sheet's lines, one keyword a function.
bool parse_cue_sheet(const std::string& text, CueSheet& sheet, SheetRefusal& refusal);

// Opens each file of the sheet and lays the disc out as drive.image->spans.
APIRET lay_out_cue_sheet(const CueSheet& sheet, const std::string& folder, bool exclusive, OpenDrive& drive,
                         SheetRefusal& refusal);

// A track or index number as a sheet writes it: 01, 99, 100.
std::string two_digits(int n);

// The sheet at `sheet_path` has been opened (and locked when `exclusive`) as
// drive.hold_fd; its files are named relative to its folder. On failure
// `refusal` says where in the sheet, and why.
APIRET open_cue_sheet(const std::string& sheet_path, bool exclusive, OpenDrive& drive, SheetRefusal& refusal);
