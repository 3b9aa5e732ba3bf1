// The index marks of a binary image, each kept where it lies in order on
// the disc.
#include "platform/posix/image/common/image_marks.h"

namespace {

// The first sector after track t's own marks may begin: the next track's
// pause or INDEX 01, or its session's lead-out.
std::int32_t marks_end(const DiscLayout& layout, const GivenMarks given[], int t) {
    const int next = t + 1;
    if (t == layout.last_track || layout.tracks[next].session != layout.tracks[t].session) {
        return layout.session_lead_out[layout.tracks[t].session];
    }
    const std::int32_t pause = given[next].pause_start;
    const std::int32_t start = layout.tracks[next].start;
    return pause != kNoMark && pause < start ? pause : start;
}

} // namespace

void settle_given_marks(const GivenMarks given[kMaxTracks + 1], OpenDrive& drive) {
    const DiscLayout& layout = drive.layout;
    std::int32_t last_mark = -1; // the last sector a mark of the track before begins at
    for (int t = layout.first_track; t <= layout.last_track; ++t) {
        TrackMarkup& markup = drive.markup.tracks[t];
        markup = TrackMarkup{};
        const TrackLayout& track = layout.tracks[t];
        if (track.skipped) {
            continue;
        }
        // 1. The pause: after the marks before it and inside its session.
        const bool session_first = t == layout.first_track || layout.tracks[t - 1].session != track.session;
        const std::int32_t lowest =
            session_first ? (t == layout.first_track ? 0 : layout.session_lead_out[track.session - 1]) : last_mark + 1;
        std::int32_t pause = given[t].pause_start;
        pause = pause != kNoMark && pause < lowest && t == layout.first_track ? lowest : pause;
        if (pause != kNoMark && pause >= lowest && pause < track.start) {
            markup.pause_start = pause;
        }
        // 2. INDEX 02 and on, each after the one before, before the next
        //    track's marks.
        const std::int32_t end = marks_end(layout, given, t);
        std::int32_t before = track.start;
        for (const std::int32_t mark : given[t].index_starts) {
            if (mark <= before || mark >= end || markup.index_starts.size() + 2 > kMaxIndex) {
                break;
            }
            markup.index_starts.push_back(mark);
            before = mark;
        }
        last_mark = before;
    }
}
