// The sub-channel positions a disc pressed from the image would carry: each
// sector's track and index from the layout and the sheet's index marks, its
// time from the track's INDEX 01, the track's control bits.
#include "platform/posix/image/disc_image.h"

#include "platform/posix/image/common/image_hold.h"

#include <cstring>

namespace {

// The first sector of the track's pause, or its start where it has none.
std::int32_t pause_first(const OpenDrive& drive, int track) {
    const std::int32_t pause = drive.markup.tracks[track].pause_start;
    return pause >= 0 ? pause : drive.layout.tracks[track].start;
}

// The track a sector lies in: the last whose pause begins at or before it;
// the first track for the sectors before its own.
int track_of(const OpenDrive& drive, std::int32_t sector) {
    int found = drive.layout.first_track;
    for (int t = drive.layout.first_track; t <= drive.layout.last_track; ++t) {
        if (!drive.layout.tracks[t].skipped && pause_first(drive, t) <= sector) {
            found = t;
        }
    }
    return found;
}

void store_position(const OpenDrive& drive, std::int32_t sector, std::uint8_t* at) {
    std::memset(at, 0, CDROM_POSITION_LENGTH);
    at[CDROM_POSITION_KNOWN_AT] = 1;
    std::int32_t relative = 0;
    if (sector >= drive.layout.lead_out) {
        at[CDROM_POSITION_CONTROL_AT] = drive.layout.tracks[drive.layout.last_track].control;
        at[CDROM_POSITION_TRACK_AT] = POSITION_LEAD_OUT;
        at[CDROM_POSITION_INDEX_AT] = 1;
        relative = sector - drive.layout.lead_out;
    } else {
        const int track = track_of(drive, sector);
        const TrackLayout& layout = drive.layout.tracks[track];
        int index = sector < layout.start ? 0 : 1;
        for (const std::int32_t mark : drive.markup.tracks[track].index_starts) {
            index += mark <= sector ? 1 : 0;
        }
        at[CDROM_POSITION_CONTROL_AT] = layout.control;
        at[CDROM_POSITION_TRACK_AT] = static_cast<std::uint8_t>(track);
        at[CDROM_POSITION_INDEX_AT] = static_cast<std::uint8_t>(index);
        relative = sector - layout.start;
    }
    store_le32(at + CDROM_POSITION_ABSOLUTE_AT, static_cast<std::uint32_t>(sector));
    store_le32(at + CDROM_POSITION_RELATIVE_AT, static_cast<std::uint32_t>(relative));
}

} // namespace

APIRET image_positions(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* positions) {
    for (std::uint32_t i = 0; i < count; ++i) {
        store_position(drive, start + static_cast<std::int32_t>(i), positions + i * CDROM_POSITION_LENGTH);
    }
    return NO_ERROR;
}

APIRET image_position(OpenDrive& drive, std::uint8_t* answer) {
    if (!drive.image->read_any) {
        return ERROR_BAD_COMMAND;
    }
    store_position(drive, drive.image->last_read, answer);
    return NO_ERROR;
}
