// The steps of read_disc_marks, shared by the files of this folder: asking
// the drive for one sector's position, and finding where the disc changes
// from one track or index to the next.
#pragma once

#include "audio/disc_marks/disc_marks.h"

#include <cstdint>

// How far from the sectors of a read a position may name its sector: a
// drive gives the Q of a neighbour now and then, never of a sector further
// away; one that names another place is wrong.
constexpr std::int32_t kPositionReach = 10;

// What the search asks of the drive, and what it has learnt of it.
struct MarkProbe {
    DriveHandle drive;
    CdParmPacket* packet;
    PositionTrail* trail;
    bool q_reads;           // a single-sector read brings its Q; else a plain read, then the current position
    bool position_refused;  // the drive told no current position: nothing more is asked
    std::uint32_t answered; // positions the drive told in single-sector reads
    std::int32_t lead;      // how many sectors past the one read the last position it told lay
    // The last sectors that no read told, not read again.
    std::int32_t untold[16];
    std::uint32_t untold_count;
};

// A change on the disc: the first sector of `track` whose index is at
// least `index` (a pause: index 0). The disc's positions only ever grow,
// track by track, index by index.
struct MarkChange {
    std::uint8_t track;
    std::uint8_t index;
};

// Where a sector lies from a change.
enum class ChangeSide : std::uint8_t { before, after, unknown };

// The side of the sector as the trail tells it, without a read.
ChangeSide trail_side(const PositionTrail& trail, std::int32_t sector, MarkChange change);

// The side of the sector: from the trail, else read again one by one (a
// few tries) and placed in the trail; unknown where no read tells it.
ChangeSide probe_side(MarkProbe& probe, std::int32_t sector, MarkChange change);

// The first sector at or after the change in (before, after]: `before` lies
// before it and `after` at or after it (known, or as the table of contents
// says). Sectors that no read tells count as before: see mark_changes.cpp.
std::int32_t find_change(MarkProbe& probe, std::int32_t before, std::int32_t after, MarkChange change);

// The first sector of the track's pause, or its start where it has none;
// `low` is the start of the track before it, which lies before any pause.
std::int32_t find_pause(MarkProbe& probe, std::uint8_t track, std::int32_t low, std::int32_t start);

// The track's index marks INDEX 02 and on within [start, end) into `marks`.
void find_index_marks(MarkProbe& probe, std::uint8_t track, std::int32_t start, std::int32_t end, TrackMarks& marks);

// The disc's CD-TEXT, every field of the disc and of each of its tracks.
void read_disc_text(DriveHandle drive, const CdParmPacket& packet, const DiscInfo& disc, const TrackTable& table,
                    DiscText& text);
