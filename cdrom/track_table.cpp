#include "cdrom/cdrom.h"

#include <cstdio>

namespace {

// What the table holds as the start of a number the disc has no track of:
// no address, since no second reaches 255.
constexpr std::uint32_t kNoTrack = 0xFFFFFFFF;

std::int32_t start_sector(const TrackTable& table, std::uint32_t track) {
    return msf_to_sector(load_le32(table[track - 1].start));
}

} // namespace

std::uint8_t first_table_track(const DiscInfo& disc) {
    return disc.first_track == 0 ? 1 : disc.first_track;
}

bool track_on_disc(const TrackTable& table, std::uint32_t track) {
    return load_le32(table[track - 1].start) != kNoTrack;
}

std::uint32_t next_track(const TrackTable& table, const DiscInfo& disc, std::uint32_t track) {
    std::uint32_t next = track + 1;
    while (next < disc.last_track && !track_on_disc(table, next)) {
        ++next;
    }
    return next;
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
        while (last < disc.last_track && start_sector(table, next_track(table, disc, last)) < lead_out) {
            last = next_track(table, disc, last);
        }
        if (last == disc.last_track) {
            return;
        }
        ends.lead_out[last] = lead_out;
        t = next_track(table, disc, last);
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
    const std::uint32_t first = first_table_track(disc);
    for (std::uint32_t t = first; t <= disc.last_track; ++t) {
        const APIRET status = get_audio_track(drive, packet, static_cast<std::uint8_t>(t), table[t - 1]);
        // The disc's first and last track are on it; a number between may not be.
        if (status == CDROM_NO_SUCH_TRACK && t != first && t != disc.last_track) {
            store_le32(table[t - 1].start, kNoTrack);
        } else if (status != NO_ERROR) {
            std::printf("Error: Could not get audio CD track (%d) info.\n", static_cast<int>(t));
            return false;
        }
    }
    read_session_ends(drive, packet, disc, table, ends);
    return true;
}

bool check_grab_track(std::uint32_t track, const DiscInfo& disc, const TrackTable& table) {
    if (track < first_table_track(disc) || track > disc.last_track || !track_on_disc(table, track)) {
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
    return GrabExtent{first, session_end != 0 ? session_end : start_sector(table, next_track(table, disc, track))};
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
