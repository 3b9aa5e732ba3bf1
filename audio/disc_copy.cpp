#include "audio/audio.h"
#include "audio/checksums/copy_checksums.h"
#include "audio/disc_log/disc_log.h"
#include "audio/disc_sheet/cue_sheet.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

constexpr const char* kSheetName = "Disc.cue";
constexpr const char* kLogName = "Disc.log";

// The sheet's and the log's records of the run, one each for the process.
DiscSheet sheet;
DiscLog disc_log;

} // namespace

int copy_whole_disc(const CopySettings& settings, const RunHeading& heading, DriveHandle drive, CdParmPacket& packet,
                    const DiscInfo& disc, const TrackTable& table, const SessionEnds& ends, WaveHeader& header) {
    // 1. Ask for the sheet's and the log's names before anything is copied;
    // the log's head is of the run's start.
    if (!may_write(drive, kSheetName) || !may_write(drive, kLogName)) {
        return 1;
    }
    disc_log = DiscLog{};
    disc_log.time = local_time();
    disc_log.drive_known = get_drive_inquiry(drive, packet, disc_log.drive);
    // 2. Every audio track as "g" copies it; a stop or a failure ends the run.
    sheet = DiscSheet{};
    for (std::uint32_t track = first_table_track(disc); track <= disc.last_track;
         track = next_track(table, disc, track)) {
        const std::uint8_t control = table[track - 1].control;
        if ((control & TRACK_CONTROL_DATA) != 0) {
            continue;
        }
        LoggedTrack& logged = disc_log.tracks[disc_log.count];
        logged.number = static_cast<std::uint8_t>(track);
        CopySettings copy = settings;
        copy.track = track;
        copy.whole_disc = true;
        copy.outcome = &logged.outcome;
        prepare_wave_header(header);
        const CopyEnd end = extract_track(copy, drive, packet, disc, table, ends, header);
        if (end != CopyEnd::finished) {
            return end == CopyEnd::failed ? 1 : 0;
        }
        ++disc_log.count;
        sheet.tracks[sheet.count++] = SheetTrack{static_cast<std::uint8_t>(track), control, TrackIsrc{}};
    }
    // 3. What the disc tells of itself, asked once the copies are done.
    sheet.freedb = disc_ids(table, disc).freedb;
    sheet.catalog = get_catalog(drive, packet);
    for (std::uint32_t i = 0; i < sheet.count; ++i) {
        sheet.tracks[i].isrc = get_track_isrc(drive, packet, sheet.tracks[i].number);
    }
    // 4. The sheet and the log.
    if (!write_cue_sheet(kSheetName, sheet)) {
        return 1;
    }
    if (!write_disc_log(kLogName, disc_log, LogRun{heading, settings, table, ends, disc})) {
        return 1;
    }
    std::printf("%s written for %u tracks.\n", kSheetName, static_cast<unsigned>(sheet.count));
    return 0;
}
