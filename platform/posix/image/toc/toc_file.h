// A cdrdao TOC file read into tracks of pieces (files, silence, zeros), and
// laid out as the disc it describes. The toc/ folder's header; toc_words.h
// is its own. Internal to the image room.
#pragma once

#include "platform/posix/image/common/raw_sector.h"
#include "platform/posix/image/sheet/sheet_text.h"
#include "platform/posix/model/open_drive.h"

#include <string>
#include <vector>

struct TocMode {
    const char* name;
    std::int32_t block_bytes; // in the file, without sub-channel data
    bool audio;
    bool raw;        // readable as 2352-byte sectors
    CookedForm form; // how a data mode that is not raw is stored
};

// The track modes cdrdao writes, with what a block of each holds.
extern const TocMode kTocModes[9];

enum class PieceKind { file, zeros };

// A part of a track's data, in the order the track is made of them.
struct TocPiece {
    PieceKind kind;
    const TocMode* zero_mode; // ZERO's own data mode where it names one, else nullptr
    std::string name;
    bool swap;
    std::int64_t offset; // #offset: bytes of the file before its audio or data
    std::int64_t start;  // bytes into the audio or data
    std::int64_t length; // bytes; -1 for the rest of the file
    int line;
};

// INDEX mm:ss:ff: an index mark, after the track's START by `bytes`.
struct TocIndex {
    std::int64_t bytes;
    int line;
};

struct TocTrack {
    int line;
    TocMode mode;
    std::int32_t file_block_bytes; // a block in the file, sub-channel data included
    std::uint8_t control;
    std::int64_t start_bytes; // where INDEX 01 lies in the track; -1 without START
    bool start_here;          // START with no time: the track's length so far
    bool pregap_given;
    std::vector<TocPiece> pieces;
    std::string isrc;                 // "" where the file gives none
    std::vector<TocIndex> indexes;    // INDEX 02, 03, ... as the file gives them
    std::string text[CD_TEXT_FIELDS]; // UTF-8, by CD_TEXT_* field; "" where the file gives none
};

// Reads the TOC file's statements, one keyword a function; `catalog` is the
// disc's media catalog number, "" where it gives none; `disc_text` the
// disc's CD-TEXT, by CD_TEXT_* field.
bool parse_toc(const std::string& text, std::vector<TocTrack>& tracks, std::string& catalog,
               std::string (&disc_text)[CD_TEXT_FIELDS], SheetRefusal& refusal);

// Opens each file the tracks name and lays the disc out as drive.image->spans.
APIRET lay_out_toc(const std::vector<TocTrack>& tracks, const std::string& folder, bool exclusive, OpenDrive& drive,
                   SheetRefusal& refusal);

// The TOC file at `toc_path` has been opened (and locked when `exclusive`) as
// drive.hold_fd; its files are named relative to its folder. On failure
// `refusal` says where in the file, and why.
APIRET open_toc_file(const std::string& toc_path, bool exclusive, OpenDrive& drive, SheetRefusal& refusal);
