#include "cdrom/cdrom.h"

#include <cstdio>

namespace {

std::int32_t start_sector(const TrackTable& table, std::uint32_t track) {
    return msf_to_sector(load_le32(table[track - 1].start));
}

} // namespace

std::uint8_t first_table_track(const DiscInfo& disc) {
    return disc.first_track == 0 ? 1 : disc.first_track;
}

namespace {

// The last track of each session that another follows ends at its
// session's lead-out; one request a session, from its first track on. A
// driver that refuses the request has a disc of one session.
void read_session_ends(DriveHandle drive, const CdParmPacket& packet, const DiscInfo& disc, const TrackTable& table,
                       SessionEnds& ends) {
    ends = SessionEnds{};
    std::uint32_t t = first_table_track(disc);
    while (t < disc.last_track) {
        MsfAddress answer = 0;
        if (get_session_end(drive, packet, static_cast<std::uint8_t>(t), answer) != NO_ERROR) {
            return;
        }
        const std::int32_t lead_out = msf_to_sector(answer);
        if (lead_out <= start_sector(table, t)) {
            return; // a session that ends before it begins: no sessions told
        }
        std::uint32_t last = t;
        while (last < disc.last_track && start_sector(table, last + 1) < lead_out) {
            ++last;
        }
        if (last == disc.last_track) {
            return;
        }
        ends.lead_out[last] = lead_out;
        t = last + 1;
    }
}

} // namespace

bool read_track_table(DriveHandle drive, const CdParmPacket& packet, const DiscInfo& disc, TrackTable& table,
                      SessionEnds& ends) {
    const std::uint32_t bytes = (static_cast<std::uint32_t>(disc.last_track) + 2) * sizeof(TrackEntry);
    void* block = nullptr;
    if (DosAllocMem(&block, bytes, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
        std::printf("Error: Not enough memory.\n");
        return false;
    }
    table = static_cast<TrackTable>(block);
    for (std::uint32_t t = first_table_track(disc); t <= disc.last_track; ++t) {
        if (!get_audio_track(drive, packet, static_cast<std::uint8_t>(t), table[t - 1])) {
            std::printf("Error: Could not get audio CD track (%d) info.\n", static_cast<int>(t));
            return false;
        }
    }
    read_session_ends(drive, packet, disc, table, ends);
    return true;
}

bool check_grab_track(std::uint32_t track, const DiscInfo& disc) {
    if (track < first_table_track(disc) || track > disc.last_track) {
        std::printf("Error: The track (%d) you tried to grab doesn't exist.\n", static_cast<std::int32_t>(track));
        return false;
    }
    return true;
}

GrabExtent grab_extent(std::uint32_t track, const TrackTable& table, const SessionEnds& ends, const DiscInfo& disc) {
    const std::int32_t first = start_sector(table, track);
    if (track == disc.last_track) {
        return GrabExtent{first, msf_to_sector(load_le32(disc.lead_out))};
    }
    const std::int32_t session_end = ends.lead_out[track]; // track < last_track, a byte
    return GrabExtent{first, session_end != 0 ? session_end : start_sector(table, track + 1)};
}

GrabExtent session_extent(std::uint32_t track, const TrackTable& table, const SessionEnds& ends, const DiscInfo& disc) {
    // 1. Back to the track after the last lead-out before this track.
    std::uint32_t first = track;
    while (first > first_table_track(disc) && ends.lead_out[first - 1] == 0) {
        --first;
    }
    // 2. On to the first lead-out from this track on, else the disc's.
    std::uint32_t last = track;
    while (last < disc.last_track && ends.lead_out[last] == 0) {
        ++last;
    }
    const std::int32_t end = ends.lead_out[last] != 0 ? ends.lead_out[last] : msf_to_sector(load_le32(disc.lead_out));
    return GrabExtent{start_sector(table, first), end};
}
