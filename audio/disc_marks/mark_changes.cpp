// Where the disc changes from one track to the next (a pause's first
// sector) and from one index to the next (INDEX 02 and on): from the trail
// where it knows the sectors on both sides, else by reading the sectors
// between one at a time, by halves.
#include "audio/disc_marks/mark_steps.h"

namespace {

// A sector to split a search at, and its side.
struct Split {
    std::int32_t sector;
    ChangeSide side;
};

// The sectors around the middle of a search, nearest first, that it may
// split at where the middle itself tells nothing.
constexpr std::int32_t kSplitSteps[] = {0, 1, -1, 2, -2};

// The middle of (low, high), or the nearest sector to it that a read tells;
// where none near it does, the middle counts as before the change.
Split split_near(MarkProbe& probe, std::int32_t low, std::int32_t high, MarkChange change) {
    const std::int32_t middle = low + (high - low) / 2;
    for (const std::int32_t step : kSplitSteps) {
        const std::int32_t sector = middle + step;
        if (sector <= low || sector >= high) {
            continue;
        }
        const ChangeSide side = probe_side(probe, sector, change);
        if (side != ChangeSide::unknown) {
            return Split{sector, side};
        }
    }
    return Split{middle, ChangeSide::before};
}

// The index rises from `from_index` at sector `from` to `to_index` at `to`:
// the first sector of each index between, in order.
void note_rise(MarkProbe& probe, std::uint8_t track, std::int32_t from, std::int32_t to, std::uint8_t from_index,
               std::uint8_t to_index, TrackMarks& marks) {
    std::int32_t before = from;
    for (int index = from_index + 1; index <= to_index; ++index) {
        const std::int32_t mark = find_change(probe, before, to, MarkChange{track, static_cast<std::uint8_t>(index)});
        if (marks.index_count < kMaxIndexMarks) {
            marks.index_at[marks.index_count++] = mark;
        }
        before = mark - 1;
    }
}

// The trail's track and index of a sector; track 0 where it knows none.
MarkChange trail_position(const PositionTrail& trail, std::int32_t sector) {
    if (sector < trail.first || sector >= trail.end) {
        return MarkChange{0, 0};
    }
    return MarkChange{trail.track[sector - trail.first], trail.index[sector - trail.first]};
}

// How far before a track's end a search looks for the position that a read
// of its last sector told: a drive may give a neighbour's.
constexpr std::int32_t kEndReach = 10;

} // namespace

// A sector that no read tells counts as before the change: the change is
// then put at the later sector, the shorter pause or index. Its sectors
// are copied the same either way (a pause lies in the previous track's
// file); only a mark the disc's Q has shown is written.
std::int32_t find_change(MarkProbe& probe, std::int32_t before, std::int32_t after, MarkChange change) {
    std::int32_t low = before;
    std::int32_t high = after;
    // 1. Whether the sector just before `after` is past the change too: only then search.
    if (high - low <= 1 || probe_side(probe, high - 1, change) != ChangeSide::after) {
        return high;
    }
    --high;
    // 2. By halves: `low` before the change, `high` at or after it.
    while (high - low > 1) {
        const Split split = split_near(probe, low, high, change);
        if (split.side == ChangeSide::after) {
            high = split.sector;
        } else {
            low = split.sector;
        }
    }
    return high;
}

std::int32_t find_pause(MarkProbe& probe, std::uint8_t track, std::int32_t low, std::int32_t start) {
    const MarkChange change{track, 0};
    // 1. From the track's start down: the lowest sector the trail puts in the
    // track, and the nearest below it that it puts in the track before.
    std::int32_t before = low;
    std::int32_t after = start;
    for (std::int32_t sector = start - 1; sector > low; --sector) {
        const ChangeSide side = trail_side(*probe.trail, sector, change);
        if (side == ChangeSide::after) {
            after = sector;
        } else if (side == ChangeSide::before) {
            before = sector;
            break;
        }
    }
    // 2. The sectors between, which the trail leaves unknown, read again.
    // The relative time of the pause's own positions counts down to INDEX
    // 01, which the table gives already: it says nothing of where the
    // pause begins.
    return find_change(probe, before, after, change);
}

void find_index_marks(MarkProbe& probe, std::uint8_t track, std::int32_t start, std::int32_t end, TrackMarks& marks) {
    marks.index_count = 0;
    // 1. Each rise of the index the trail shows, from INDEX 01 at the start.
    std::int32_t last = start;
    std::uint8_t index = 1;
    for (std::int32_t sector = start + 1; sector < end; ++sector) {
        const MarkChange here = trail_position(*probe.trail, sector);
        if (here.track != track || here.index < index) {
            continue;
        }
        if (here.index > index) {
            note_rise(probe, track, last, sector, index, here.index, marks);
            index = here.index;
        }
        last = sector;
    }
    if (last >= end - 1) {
        return;
    }
    // 2. Where the trail does not reach the track's end: the index of its
    // last sector, as a read tells it, is the highest.
    probe_side(probe, end - 1, MarkChange{track, static_cast<std::uint8_t>(index + 1)});
    for (std::int32_t sector = end - 1; sector > last && sector >= end - kEndReach; --sector) {
        const MarkChange here = trail_position(*probe.trail, sector);
        if (here.track == track) {
            if (here.index > index) {
                note_rise(probe, track, last, sector, index, here.index, marks);
            }
            return;
        }
    }
}
