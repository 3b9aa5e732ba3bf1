// The trail of the copies' Q: one track and one index byte a disc sector,
// filled as the reads bring their positions.
#include "audio/disc_marks/mark_steps.h"

#include <cstdio>
#include <cstring>

bool begin_position_trail(PositionTrail& trail, const DiscInfo& disc) {
    // 1. Every sector of the disc, from sector 0 up to the lead-out.
    trail = PositionTrail{};
    const std::int32_t lead_out = msf_to_sector(load_le32(disc.lead_out));
    const std::int32_t sectors = lead_out > 0 ? lead_out : 0;
    // 2. One block: the track bytes, then the index bytes, all unknown.
    void* block = nullptr;
    const auto bytes = static_cast<std::uint32_t>(sectors) * 2;
    if (DosAllocMem(&block, bytes, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
        std::printf("Error: Not enough memory.\n");
        return false;
    }
    std::memset(block, 0, bytes);
    trail.first = 0;
    trail.end = sectors;
    trail.track = static_cast<std::uint8_t*>(block);
    trail.index = trail.track + sectors;
    return true;
}

void end_position_trail(PositionTrail& trail) {
    if (trail.track != nullptr) {
        DosFreeMem(trail.track);
    }
    trail.track = nullptr;
    trail.index = nullptr;
}

void note_positions(PositionTrail& trail, std::int32_t first, std::uint32_t count, const SectorPosition* positions) {
    const std::int64_t reach_first = static_cast<std::int64_t>(first) - kPositionReach;
    const std::int64_t reach_end = static_cast<std::int64_t>(first) + count + kPositionReach;
    for (std::uint32_t i = 0; i < count; ++i) {
        const SectorPosition& position = positions[i];
        // 1. Only a position frame of a track: the lead-out's marks nothing.
        if (position.known == 0 || position.track == 0 || position.track > 99 || position.index > 99) {
            continue;
        }
        // 2. Placed by the sector it names, where that is near the read and on the disc.
        const auto sector = static_cast<std::int32_t>(load_le32(position.absolute));
        if (sector < reach_first || sector >= reach_end || sector < trail.first || sector >= trail.end) {
            continue;
        }
        trail.track[sector - trail.first] = position.track;
        trail.index[sector - trail.first] = position.index;
        trail.q_control[position.track] = static_cast<std::uint8_t>(trail.q_control[position.track] | position.control);
    }
}
