#include "cdrom/cdrom.h"

#include <cstdio>

void list_contents(std::FILE* out, const TrackTable& table, const SessionEnds& ends, const DiscInfo& disc) {
    std::fprintf(out, "Track  Data  Digital  Start\n"
                      "No.    Type  Copy OK  Sector   Sectors  Time\n"
                      "---------------------------------------------\n");
    for (std::uint32_t t = first_table_track(disc); t <= disc.last_track; t = next_track(table, disc, t)) {
        // A row counts exactly the sectors that a copy of the track takes.
        const std::uint8_t control = table[t - 1].control;
        const GrabExtent extent = grab_extent(t, table, ends, disc);
        const std::int32_t count = extent.end_sector - extent.first_sector;
        std::fprintf(out, "%02d     %4s  %-7s  %-8ld %-8ld %s\n", static_cast<int>(t),
                     (control & TRACK_CONTROL_DATA) != 0 ? "DATA" : "CDDA",
                     (control & TRACK_CONTROL_COPY_PERMITTED) != 0 ? "YES" : "NO",
                     static_cast<long>(extent.first_sector), static_cast<long>(count),
                     format_duration(static_cast<std::uint32_t>(count)));
    }
}
