// A disc's table of contents for tests of its IDs: its tracks by LBA
// (sector + 150), as published disc tables give them.
#pragma once

#include "audio/checksums/copy_checksums.h"
#include "cdrom/cdrom.h"
#include "platform/little_endian.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct LbaDisc {
    std::vector<TrackEntry> table;
    DiscInfo info;
};

inline MsfAddress address_of_lba(std::uint32_t lba) {
    return lba / 4500 << 16 | lba / 75 % 60 << 8 | lba % 75;
}

// Tracks 1 to n at `lbas`, those in `data_tracks` data, and the lead-out.
inline LbaDisc disc_of_lbas(const std::vector<std::uint32_t>& lbas, const std::vector<std::uint32_t>& data_tracks,
                            std::uint32_t lead_out_lba) {
    LbaDisc disc{std::vector<TrackEntry>(lbas.size() + 1), DiscInfo{}};
    for (std::size_t i = 0; i < lbas.size(); ++i) {
        store_le32(disc.table[i].start, address_of_lba(lbas[i]));
        disc.table[i].control = 0;
    }
    for (const std::uint32_t t : data_tracks) {
        disc.table[t - 1].control = TRACK_CONTROL_DATA;
    }
    store_le32(disc.table[lbas.size()].start, address_of_lba(lead_out_lba));
    disc.info.first_track = 1;
    disc.info.last_track = static_cast<std::uint8_t>(lbas.size());
    store_le32(disc.info.lead_out, address_of_lba(lead_out_lba));
    return disc;
}

// The AccurateRip ID as NNN-XXXXXXXX-XXXXXXXX-XXXXXXXX, written here so that
// the tests compare the numbers, not the program's own formatting.
inline std::string id_text(const DiscIds& ids) {
    char text[40];
    std::snprintf(text, sizeof text, "%03u-%08x-%08x-%08x", ids.audio_tracks, ids.sum, ids.weighted, ids.freedb);
    return text;
}
