// The disc's CD-TEXT, as the drive answers it field by field: the disc's
// own (track 0) and each track's.
#include "audio/disc_marks/mark_steps.h"

#include <cstring>

namespace {

// Every field of one track; false where the drive reads no CD-TEXT at all.
bool read_track_text(DriveHandle drive, const CdParmPacket& packet, std::uint8_t track, DiscText& text) {
    for (std::uint8_t field = 0; field < CD_TEXT_FIELDS; ++field) {
        char(&into)[CDROM_TEXT_MAX + 1] = text.text[track][field];
        const APIRET status = get_cd_text(drive, packet, track, field, into);
        if (status == ERROR_BAD_COMMAND) {
            return false;
        }
        // Another failure leaves only this field empty.
        if (status != NO_ERROR) {
            into[0] = '\0';
        }
        text.any = text.any || into[0] != '\0';
    }
    return true;
}

} // namespace

void read_disc_text(DriveHandle drive, const CdParmPacket& packet, const DiscInfo& disc, const TrackTable& table,
                    DiscText& text) {
    std::memset(&text, 0, sizeof text);
    // 1. The disc's own, which tells whether the drive reads any.
    if (!read_track_text(drive, packet, 0, text)) {
        return;
    }
    // 2. Each track's.
    for (std::uint32_t track = first_table_track(disc); track <= disc.last_track;
         track = next_track(table, disc, track)) {
        if (!read_track_text(drive, packet, static_cast<std::uint8_t>(track), text)) {
            std::memset(&text, 0, sizeof text);
            return;
        }
    }
}
