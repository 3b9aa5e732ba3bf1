// The fake drive's sub-channel Q and CD-TEXT, from the script: each
// sector's track, index and times as a disc pressed with the track table,
// the pauses and the index marks of fake_drive carries them.
#include "tests/fake/fake_platform.h"

#include <cstring>

namespace {

std::int32_t entry_sector(const std::uint8_t* entry) {
    return (entry[2] * 60 + entry[1]) * CD_SECTORS_PER_SECOND + entry[0] - CD_PREGAP_SECTORS;
}

std::int32_t track_start(int track) {
    return entry_sector(fake_drive.track_entries[track & 0xFF]);
}

// The track a sector lies in: the last whose pause begins at or before it,
// the first for the sectors before its own.
int track_of(std::int32_t sector) {
    const int first = fake_drive.disc_info[0];
    int found = first;
    for (int t = first; t <= fake_drive.disc_info[1]; ++t) {
        if (track_start(t) - fake_drive.pause_sectors[t] <= sector) {
            found = t;
        }
    }
    return found;
}

// Whether this reading of the sector's Q comes with a bad CRC.
bool bad_reading(std::int32_t sector) {
    for (int i = 0; i < fake_drive.bad_q_count; ++i) {
        FakeBadQ& bad = fake_drive.bad_q[i];
        if (bad.sector == sector) {
            ++bad.readings;
            return bad.bad_reads == 0 || bad.readings <= bad.bad_reads;
        }
    }
    return false;
}

void store_position(std::int32_t sector, std::uint8_t* at) {
    std::memset(at, 0, CDROM_POSITION_LENGTH);
    if (bad_reading(sector)) {
        return;
    }
    const std::int32_t lead_out = entry_sector(fake_drive.disc_info + 2);
    std::int32_t relative = 0;
    at[CDROM_POSITION_KNOWN_AT] = 1;
    if (sector >= lead_out) {
        at[CDROM_POSITION_TRACK_AT] = POSITION_LEAD_OUT;
        at[CDROM_POSITION_INDEX_AT] = 1;
        relative = sector - lead_out;
    } else {
        const int track = track_of(sector);
        int index = sector < track_start(track) ? 0 : 1;
        for (int i = 0; i < fake_drive.index_count[track]; ++i) {
            index += fake_drive.index_marks[track][i] <= sector ? 1 : 0;
        }
        at[CDROM_POSITION_CONTROL_AT] =
            static_cast<std::uint8_t>(fake_drive.track_entries[track][4] | fake_drive.q_control[track]);
        at[CDROM_POSITION_TRACK_AT] = static_cast<std::uint8_t>(track);
        at[CDROM_POSITION_INDEX_AT] = static_cast<std::uint8_t>(index);
        relative = sector - track_start(track);
    }
    store_le32(at + CDROM_POSITION_ABSOLUTE_AT, static_cast<std::uint32_t>(sector));
    store_le32(at + CDROM_POSITION_RELATIVE_AT, static_cast<std::uint32_t>(relative));
}

} // namespace

void fake_marks(int track, std::int32_t pause_sectors, std::initializer_list<std::int32_t> index_marks) {
    fake_drive.pause_sectors[track & 0xFF] = pause_sectors;
    int& count = fake_drive.index_count[track & 0xFF];
    for (const std::int32_t mark : index_marks) {
        fake_drive.index_marks[track & 0xFF][count++] = mark;
    }
}

void fake_bad_q(std::int32_t sector, std::uint32_t bad_reads) {
    fake_drive.bad_q[fake_drive.bad_q_count++] = FakeBadQ{sector, bad_reads, 0};
}

void fake_text(int track, std::uint8_t field, const char* text) {
    fake_drive.text_answered = true;
    fake_drive.text[track][field] = text;
}

void fake_positions(std::int32_t first, std::uint32_t count, std::uint8_t* records) {
    for (std::uint32_t i = 0; i < count; ++i) {
        store_position(first + static_cast<std::int32_t>(i) + fake_drive.q_shift, records + i * CDROM_POSITION_LENGTH);
    }
}

APIRET fake_cd_text(const std::uint8_t* parm, void* data, std::uint32_t data_max, std::uint32_t* data_length) {
    *data_length = 0;
    const std::uint8_t track = parm[CDROM_TEXT_TRACK_AT];
    const std::uint8_t field = parm[CDROM_TEXT_FIELD_AT];
    if (!fake_drive.text_answered) {
        return ERROR_BAD_COMMAND;
    }
    if (track >= 100 || field >= CD_TEXT_FIELDS) {
        return ERROR_INVALID_PARAMETER;
    }
    if (fake_drive.text_status[track] != NO_ERROR) {
        return fake_drive.text_status[track];
    }
    const char* text = fake_drive.text[track][field];
    const std::size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length > data_max) {
        return ERROR_INVALID_PARAMETER;
    }
    std::memcpy(data, text == nullptr ? "" : text, length);
    *data_length = static_cast<std::uint32_t>(length);
    return NO_ERROR;
}
