#include "audio/audio.h"
#include "audio/checksums/copy_checksums.h"
#include "audio/disc_log/disc_log.h"
#include "audio/disc_marks/disc_marks.h"
#include "audio/disc_sheet/cue_sheet.h"
#include "audio/track_copy.h"
#include "audio/whole_disc/hidden_track.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

constexpr const char* kSheetName = "Disc.cue";
constexpr const char* kLogName = "Disc.log";

// The sheet's and the log's records of the run, the trail of the copies'
// reads and the marks found from it, one each for the process.
DiscSheet sheet;
DiscLog disc_log;
PositionTrail trail;
DiscMarks marks;

// Copies one track (0: the hidden track) as "g" does, its reads' Q into the
// trail and its figures into the log.
CopyEnd copy_for_disc(std::uint32_t track, const CopySettings& settings, DriveHandle drive, CdParmPacket& packet,
                      const DiscInfo& disc, const TrackTable& table, const SessionEnds& ends, WaveHeader& header) {
    LoggedTrack& logged = disc_log.tracks[disc_log.count];
    logged.number = static_cast<std::uint8_t>(track);
    CopySettings copy = settings;
    copy.track = track;
    copy.whole_disc = true;
    copy.outcome = &logged.outcome;
    copy.trail = &trail;
    // No database holds a hidden track.
    copy.database = track == 0 ? nullptr : settings.database;
    prepare_wave_header(header);
    const CopyEnd end = extract_track(copy, drive, packet, disc, table, ends, header);
    if (end == CopyEnd::finished) {
        ++disc_log.count;
    }
    return end;
}

// Where the first track is audio and begins after sector 0: the sectors
// before it looked at, and copied into "Track0.Wav" where any sample is not
// silence. Sets the sheet's hidden track.
CopyEnd copy_hidden_track(const CopySettings& settings, DriveHandle drive, CdParmPacket& packet, const DiscInfo& disc,
                          const TrackTable& table, const SessionEnds& ends, WaveHeader& header) {
    const std::uint32_t first = first_table_track(disc);
    const std::int32_t start = grab_extent(first, table, ends, disc).first_sector;
    if ((table[first - 1].control & TRACK_CONTROL_DATA) != 0 || start <= 0) {
        return CopyEnd::finished;
    }
    const HiddenLook look = look_for_hidden_track(drive, packet, start, settings.sectors_per_read, trail);
    if (look != HiddenLook::audible) {
        return look == HiddenLook::silent ? CopyEnd::finished : CopyEnd::failed;
    }
    const CopyEnd end = copy_for_disc(0, settings, drive, packet, disc, table, ends, header);
    sheet.hidden_end = end == CopyEnd::finished ? start : 0;
    return end;
}

// Whether any track on the disc is an audio track.
bool has_audio_track(const DiscInfo& disc, const TrackTable& table) {
    for (std::uint32_t track = first_table_track(disc); track <= disc.last_track;
         track = next_track(table, disc, track)) {
        if ((table[track - 1].control & TRACK_CONTROL_DATA) == 0) {
            return true;
        }
    }
    return false;
}

// The exit status of a run that a copy ended: 1 after a failure, 0 after
// the user's stop.
int ended(CopyEnd end) {
    end_position_trail(trail);
    return end == CopyEnd::failed ? 1 : 0;
}

} // namespace

int copy_whole_disc(const CopySettings& settings, const RunHeading& heading, DriveHandle drive, CdParmPacket& packet,
                    const DiscInfo& disc, const TrackTable& table, const SessionEnds& ends, WaveHeader& header) {
    // 1. A disc of data tracks alone has nothing to copy, and its sheet
    // would name no track. Ask for the sheet's and the log's names before
    // anything is copied; the log's head is of the run's start.
    if (!has_audio_track(disc, table)) {
        std::printf("Error: The disc has no audio track to copy.\n");
        return 1;
    }
    if (!may_write(drive, kSheetName) || !may_write(drive, kLogName)) {
        return 1;
    }
    disc_log = DiscLog{};
    disc_log.time = local_time();
    disc_log.drive_known = get_drive_inquiry(drive, packet, disc_log.drive);
    sheet = DiscSheet{};
    if (!begin_position_trail(trail, disc)) {
        return 1;
    }
    // 2. The hidden track, then every audio track as "g" copies it; a stop
    // or a failure ends the run.
    const CopyEnd hidden = copy_hidden_track(settings, drive, packet, disc, table, ends, header);
    if (hidden != CopyEnd::finished) {
        return ended(hidden);
    }
    for (std::uint32_t track = first_table_track(disc); track <= disc.last_track;
         track = next_track(table, disc, track)) {
        const std::uint8_t control = table[track - 1].control;
        if ((control & TRACK_CONTROL_DATA) != 0) {
            continue;
        }
        const CopyEnd end = copy_for_disc(track, settings, drive, packet, disc, table, ends, header);
        if (end != CopyEnd::finished) {
            return ended(end);
        }
        const GrabExtent extent = grab_extent(track, table, ends, disc);
        sheet.tracks[sheet.count++] =
            SheetTrack{static_cast<std::uint8_t>(track), control, TrackIsrc{}, extent.first_sector, extent.end_sector};
    }
    // 3. What the disc tells of itself, asked once the copies are done: its
    // pauses and index marks from the copies' Q, its codes and CD-TEXT.
    const bool marked = read_disc_marks(drive, packet, disc, table, ends, trail, marks);
    end_position_trail(trail);
    if (!marked) {
        std::printf("Error: Could not read the disc's pauses and index marks.\n");
        return 1;
    }
    sheet.freedb = disc_ids(table, disc).freedb;
    sheet.catalog = get_catalog(drive, packet);
    for (std::uint32_t i = 0; i < sheet.count; ++i) {
        sheet.tracks[i].isrc = get_track_isrc(drive, packet, sheet.tracks[i].number);
    }
    // 4. The sheet and the log.
    if (!write_cue_sheet(kSheetName, sheet, marks)) {
        return 1;
    }
    if (!write_disc_log(kLogName, disc_log, LogRun{heading, settings, table, ends, disc, marks})) {
        return 1;
    }
    std::printf("%s written for %u tracks.\n", kSheetName, static_cast<unsigned>(sheet.count));
    return 0;
}
