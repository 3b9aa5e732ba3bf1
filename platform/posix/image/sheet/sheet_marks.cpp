// The index marks a sheet gives, kept where a disc can hold them.
#include "platform/posix/image/sheet/sheet_text.h"

void settle_sheet_marks(OpenDrive& drive) {
    const DiscLayout& layout = drive.layout;
    std::int32_t end = layout.lead_out;
    for (int t = layout.last_track; t >= layout.first_track; --t) {
        if (layout.tracks[t].skipped) {
            continue;
        }
        TrackMarkup& marks = drive.markup.tracks[t];
        const std::int32_t start = layout.tracks[t].start;
        if (marks.pause_start >= start) {
            marks.pause_start = -1;
        }
        std::vector<std::int32_t> kept;
        for (const std::int32_t mark : marks.index_starts) {
            if (mark > (kept.empty() ? start : kept.back()) && mark < end) {
                kept.push_back(mark);
            }
        }
        marks.index_starts = kept;
        end = marks.pause_start >= 0 ? marks.pause_start : start;
    }
}
