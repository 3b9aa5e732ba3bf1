// What a whole-disc copy learns of the disc beyond its table of contents:
// each track's pause (INDEX 00) and index marks (INDEX 02 and on), and
// pre-emphasis, from the sub-channel Q of the sectors the copies read (or,
// from a drive that gives no Q with its reads, by a search with its
// current position); and the disc's CD-TEXT.
#pragma once

#include "cdrom/cdrom.h"

#include <cstdint>

// What the Q of the copies' reads told, one entry a disc sector from
// `first` to `end`, kept as the reads come. A sector whose Q told nothing
// (none came, a bad CRC, a frame of another kind) has track 0.
struct PositionTrail {
    std::int32_t first; // the sectors kept: [first, end)
    std::int32_t end;
    std::uint8_t* track; // by sector - first; 0: unknown
    std::uint8_t* index;
    std::uint8_t q_control[100]; // by track number: the control bits its sectors' Q carried, together
    bool refused;                // the drive gave no sub-channel with a read: plain reads from then on
};

// The trail for the sectors of the disc, from sector 0 to the lead-out, all
// unknown; false after "Error: Not enough memory.".
bool begin_position_trail(PositionTrail& trail, const DiscInfo& disc);

// Frees the trail's memory.
void end_position_trail(PositionTrail& trail);

// Notes the positions that a read of `count` sectors from `first` brought,
// one a sector in order. Each is placed by the absolute time it carries,
// not by the sector it came with: a drive may give the Q of the sector
// before or after.
void note_positions(PositionTrail& trail, std::int32_t first, std::uint32_t count, const SectorPosition* positions);

// A track's marks, as disc sectors.
constexpr std::uint32_t kMaxIndexMarks = 98; // INDEX 02 to 99
struct TrackMarks {
    std::int32_t pause_first;              // INDEX 00's first sector; the track's start where it has no pause
    std::uint32_t index_count;             // index marks INDEX 02 and on
    std::int32_t index_at[kMaxIndexMarks]; // the first sector of INDEX 02, 03, ...
    bool pre_emphasis;                     // the TOC's or the Q's control bits say so
};

// The disc's CD-TEXT: text[track][field] in UTF-8, track 0 the disc's own.
struct DiscText {
    bool any; // the drive gave some
    char text[100][CD_TEXT_FIELDS][CDROM_TEXT_MAX + 1];
};

// How the marks were found.
enum class MarksSource : std::uint8_t {
    reads,  // the Q that came with the copies' reads
    search, // the drive gave no sub-channel with its reads: its current position, searched for
    none,   // the drive tells no position at all: no pauses or index marks are known
};

struct DiscMarks {
    MarksSource source;
    TrackMarks tracks[100]; // by track number
    DiscText text;
};

// After the copies: the marks of every track from the trail, the sectors
// it left unknown where that matters read again one by one; where the drive
// gave no sub-channel with its reads, found by a search around each track's
// start and where the index number changes; and the disc's CD-TEXT. A
// sector the drive cannot read counts as one its Q tells nothing of. Prints
// nothing; false only where the trail has no memory (begin_position_trail
// was refused it).
bool read_disc_marks(DriveHandle drive, CdParmPacket& packet, const DiscInfo& disc, const TrackTable& table,
                     const SessionEnds& ends, PositionTrail& trail, DiscMarks& marks);
