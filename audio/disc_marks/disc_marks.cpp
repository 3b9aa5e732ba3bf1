// The marks of every track after a whole-disc copy: its pause and index
// marks from the trail and the reads that settle what it leaves unknown,
// pre-emphasis from the table of contents and the Q, and the disc's CD-TEXT.
#include "audio/disc_marks/mark_steps.h"

#include <cstring>

namespace {

std::int32_t track_start(const TrackTable& table, std::uint32_t track) {
    return msf_to_sector(load_le32(table[track - 1].start));
}

// Every track as the table of contents alone tells it: no pause but the
// first track's, which is every sector before its start; no index marks;
// pre-emphasis from its control bits.
void marks_from_table(const DiscInfo& disc, const TrackTable& table, DiscMarks& marks) {
    for (std::uint32_t track = first_table_track(disc); track <= disc.last_track;
         track = next_track(table, disc, track)) {
        TrackMarks& own = marks.tracks[track];
        own.pause_first = track == first_table_track(disc) ? 0 : track_start(table, track);
        own.index_count = 0;
        own.pre_emphasis = (table[track - 1].control & TRACK_CONTROL_PRE_EMPHASIS) != 0;
    }
}

// Each track's pause after the first's, which the table tells. The first
// of a later session has none that a sheet holds (the sectors between the
// sessions are the lead-out and lead-in, which no read gives).
void find_pauses(MarkProbe& probe, const DiscInfo& disc, const TrackTable& table, const SessionEnds& ends,
                 DiscMarks& marks) {
    std::uint32_t before = 0;
    for (std::uint32_t track = first_table_track(disc); track <= disc.last_track;
         track = next_track(table, disc, track)) {
        const std::int32_t start = track_start(table, track);
        if (before != 0 && ends.lead_out[before] == 0) {
            marks.tracks[track].pause_first =
                find_pause(probe, static_cast<std::uint8_t>(track), track_start(table, before), start);
        }
        before = track;
    }
}

// Each track's index marks, in its sectors up to the next track's pause.
void find_marks(MarkProbe& probe, const DiscInfo& disc, const TrackTable& table, const SessionEnds& ends,
                DiscMarks& marks) {
    for (std::uint32_t track = first_table_track(disc); track <= disc.last_track;
         track = next_track(table, disc, track)) {
        std::int32_t end = grab_extent(track, table, ends, disc).end_sector;
        const std::uint32_t next = next_track(table, disc, track);
        if (next <= disc.last_track && track_start(table, next) == end) {
            end = marks.tracks[next].pause_first;
        }
        find_index_marks(probe, static_cast<std::uint8_t>(track), track_start(table, track), end, marks.tracks[track]);
    }
}

} // namespace

bool read_disc_marks(DriveHandle drive, CdParmPacket& packet, const DiscInfo& disc, const TrackTable& table,
                     const SessionEnds& ends, PositionTrail& trail, DiscMarks& marks) {
    std::memset(&marks, 0, sizeof marks);
    marks_from_table(disc, table, marks);
    if (trail.track == nullptr) {
        return false;
    }
    // 1. The pauses, then the index marks within each track up to the next pause.
    MarkProbe probe{drive, &packet, &trail, !trail.refused, false, 0, 0, {}, 0};
    find_pauses(probe, disc, table, ends, marks);
    find_marks(probe, disc, table, ends, marks);
    // 2. How they were found. A drive that gave no Q with its reads and no
    // current position either tells no marks: the table's alone stand.
    marks.source = trail.refused ? MarksSource::search : MarksSource::reads;
    if (trail.refused && probe.answered == 0) {
        marks.source = MarksSource::none;
        marks_from_table(disc, table, marks);
    }
    // 3. Pre-emphasis that the Q alone flags.
    for (std::uint32_t track = first_table_track(disc); track <= disc.last_track;
         track = next_track(table, disc, track)) {
        marks.tracks[track].pre_emphasis =
            marks.tracks[track].pre_emphasis || (trail.q_control[track] & TRACK_CONTROL_PRE_EMPHASIS) != 0;
    }
    // 4. The disc's CD-TEXT.
    read_disc_text(drive, packet, disc, table, marks.text);
    return true;
}
