// A CloneCD image read by our own code: the .ccd's full table of contents
// and the .img of raw sectors beside it. The clonecd/ folder's header.
// Internal to the image room.
#pragma once

#include "platform/posix/image/common/image_marks.h"
#include "platform/posix/image/sheet/sheet_text.h"
#include "platform/posix/model/open_drive.h"

#include <cstdint>
#include <string>
#include <vector>

// One point of the full table of contents, from an [Entry n] section.
struct CcdEntry {
    int line; // of its section header
    int session;
    int point;            // 1 to 99 a track, 0xA0 first track, 0xA1 last track, 0xA2 lead-out
    int control;          // the control nibble
    std::int32_t address; // PLBA, or PMin/PSec/PFrame as a sector
    int pmin;             // for A0 and A1: the track number
};

struct CcdSheet {
    bool clonecd;                  // it has its [CloneCD] section
    int toc_entries;               // -1 when [Disc] gives none
    int sessions;                  // -1 when [Disc] gives none
    bool scrambled;                // DataTracksScrambled=1
    std::string catalog;           // [Disc] CATALOG, "" where it gives none
    std::vector<CcdEntry> entries; // in the order of the file
    // [TRACK n] ISRC by track number, "" where it gives none
    std::string isrc[kMaxTracks + 1];
    // [TRACK n] INDEX 0= and INDEX 2= and on, by track number: absolute
    // sectors, as CloneCD writes them (INDEX 1= repeats the entry's PLBA)
    GivenMarks marks[kMaxTracks + 1];
    // [CDText] Entry n=: the lead-in's packs of 16 bytes each, without their
    // CRC, as CloneCD keeps them; an entry not of 16 hexadecimal bytes is left out
    std::vector<std::uint8_t> text_packs;
};

// Reads the INI text (sections and keys in any case, lines ending in LF or
// CR LF) into `sheet`; on failure `refusal` says which line and why.
bool read_ccd_sheet(const std::string& text, CcdSheet& sheet, SheetRefusal& refusal);

// Opens the .ccd held as drive.hold_fd at `ccd_path` and the .img beside it.
APIRET open_clonecd_image(const std::string& ccd_path, bool exclusive, OpenDrive& drive, SheetRefusal& refusal);
