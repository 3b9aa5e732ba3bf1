#include "audio/audio.h"
#include "audio/checksums/copy_checksums.h"
#include "audio/disc_sheet/cue_sheet.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

constexpr const char* kSheetName = "Disc.cue";

// The sheet's record of the run, one for the process.
DiscSheet sheet;

} // namespace

int copy_whole_disc(const CopySettings& settings, DriveHandle drive, CdParmPacket& packet, const DiscInfo& disc,
                    const TrackTable& table, const SessionEnds& ends, WaveHeader& header) {
    // 1. Ask for the sheet's name before anything is copied.
    if (!may_write(drive, kSheetName)) {
        return 1;
    }
    // 2. Every audio track as "g" copies it; a stop or a failure ends the run.
    sheet = DiscSheet{};
    for (std::uint32_t track = first_table_track(disc); track <= disc.last_track;
         track = next_track(table, disc, track)) {
        const std::uint8_t control = table[track - 1].control;
        if ((control & TRACK_CONTROL_DATA) != 0) {
            continue;
        }
        CopySettings copy = settings;
        copy.track = track;
        copy.whole_disc = true;
        prepare_wave_header(header);
        const CopyEnd end = extract_track(copy, drive, packet, disc, table, ends, header);
        if (end != CopyEnd::finished) {
            return end == CopyEnd::failed ? 1 : 0;
        }
        sheet.tracks[sheet.count++] = SheetTrack{static_cast<std::uint8_t>(track), control, TrackIsrc{}};
    }
    // 3. What the disc tells of itself, asked once the copies are done.
    sheet.freedb = disc_ids(table, disc).freedb;
    sheet.catalog = get_catalog(drive, packet);
    for (std::uint32_t i = 0; i < sheet.count; ++i) {
        sheet.tracks[i].isrc = get_track_isrc(drive, packet, sheet.tracks[i].number);
    }
    // 4. The sheet.
    if (!write_cue_sheet(kSheetName, sheet)) {
        return 1;
    }
    std::printf("%s written for %u tracks.\n", kSheetName, static_cast<unsigned>(sheet.count));
    return 0;
}
