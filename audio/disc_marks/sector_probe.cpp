// One sector's position asked of the drive: a single-sector read with its Q,
// or, from a drive that gives none with its reads, a plain read and then the
// drive's current position. Each answer goes into the trail, placed by the
// sector it names.
#include "audio/disc_marks/mark_steps.h"

#include <cstring>
#include <iterator>

namespace {

// Reads of a sector whose Q comes with a bad CRC before it counts as unknown.
constexpr int kTries = 3;

ChangeSide side_of(std::uint8_t track, std::uint8_t index, MarkChange change) {
    if (track == 0) {
        return ChangeSide::unknown;
    }
    const bool after = track > change.track || (track == change.track && index >= change.index);
    return after ? ChangeSide::after : ChangeSide::before;
}

bool in_trail(const PositionTrail& trail, std::int32_t sector) {
    return sector >= trail.first && sector < trail.end;
}

// What one read of a sector told: a position, and the sector it names;
// nothing, from a sector the drive cannot read; or a bad CRC, which
// another try may mend.
struct ReadAnswer {
    bool told;
    bool bad_crc;
    std::int32_t named;
};

// Where the position that a read gave is noted, and what it told.
ReadAnswer noted(MarkProbe& probe, std::int32_t sector, const SectorPosition& position) {
    note_positions(*probe.trail, sector, 1, &position);
    probe.answered += position.known;
    return ReadAnswer{position.known != 0, position.known == 0,
                      static_cast<std::int32_t>(load_le32(position.absolute))};
}

// One read of the sector, its answer noted in the trail.
ReadAnswer read_position(MarkProbe& probe, std::int32_t sector) {
    std::uint8_t bytes[CDROM_RAW_SECTOR_BYTES + CDROM_POSITION_LENGTH];
    store_le32(probe.packet->start_sector, static_cast<std::uint32_t>(sector));
    store_le16(probe.packet->sector_count, 1);
    SectorPosition position{};
    // 1. The sector with its Q, where the drive gives it.
    if (probe.q_reads) {
        const ReadResult read = read_long_subq(probe.drive, *probe.packet, bytes, sizeof bytes);
        if (read.status == NO_ERROR && read.delivered == sizeof bytes) {
            std::memcpy(&position, bytes + CDROM_RAW_SECTOR_BYTES, sizeof position);
            return noted(probe, sector, position);
        }
        if (read.status != ERROR_BAD_COMMAND) {
            return ReadAnswer{}; // a sector the drive cannot read tells nothing
        }
        probe.q_reads = false;
    }
    // 2. Else a plain read, then where the drive says it is.
    const ReadResult read = read_long(probe.drive, *probe.packet, bytes, CDROM_RAW_SECTOR_BYTES);
    if (read.status != NO_ERROR) {
        return ReadAnswer{};
    }
    if (!get_position(probe.drive, *probe.packet, position)) {
        probe.position_refused = true;
        return ReadAnswer{};
    }
    return noted(probe, sector, position);
}

// The side of the sector from the trail once a read has filled it. A drive
// that gave a neighbour's Q left the sector itself unknown; positions only
// grow, so the sector just after one past the change is past it too, and
// the one just before a sector still before the change is before it.
ChangeSide settled_side(const PositionTrail& trail, std::int32_t sector, MarkChange change) {
    const ChangeSide own = trail_side(trail, sector, change);
    if (own != ChangeSide::unknown) {
        return own;
    }
    if (trail_side(trail, sector - 1, change) == ChangeSide::after) {
        return ChangeSide::after;
    }
    if (trail_side(trail, sector + 1, change) == ChangeSide::before) {
        return ChangeSide::before;
    }
    return ChangeSide::unknown;
}

constexpr std::uint32_t kUntoldKept = std::size(MarkProbe{}.untold);

bool untold(const MarkProbe& probe, std::int32_t sector) {
    const std::uint32_t kept = probe.untold_count < kUntoldKept ? probe.untold_count : kUntoldKept;
    for (std::uint32_t i = 0; i < kept; ++i) {
        if (probe.untold[i] == sector) {
            return true;
        }
    }
    return false;
}

} // namespace

ChangeSide trail_side(const PositionTrail& trail, std::int32_t sector, MarkChange change) {
    if (!in_trail(trail, sector)) {
        return ChangeSide::unknown;
    }
    const std::int32_t at = sector - trail.first;
    return side_of(trail.track[at], trail.index[at], change);
}

ChangeSide probe_side(MarkProbe& probe, std::int32_t sector, MarkChange change) {
    // 1. What the copies' reads already told.
    const ChangeSide known = trail_side(*probe.trail, sector, change);
    if (known != ChangeSide::unknown || !in_trail(*probe.trail, sector) || untold(probe, sector)) {
        return known;
    }
    // 2. The sector read again on its own, a few times where its Q stays
    // bad. A drive that gives the position of a neighbour gives the
    // sector's own with a read of its neighbour on the other side, and
    // keeps doing so: the reads after are aimed the same.
    for (int i = 0; i < kTries && !probe.position_refused; ++i) {
        const std::int32_t aim = sector - probe.lead;
        const ReadAnswer answer = read_position(probe, aim);
        const ChangeSide side = settled_side(*probe.trail, sector, change);
        if (answer.told && answer.named - aim >= -kPositionReach && answer.named - aim <= kPositionReach) {
            probe.lead = answer.named - aim;
        }
        if (side != ChangeSide::unknown) {
            return side;
        }
        if (!answer.told && !answer.bad_crc) {
            break;
        }
    }
    probe.untold[probe.untold_count++ % kUntoldKept] = sector;
    return ChangeSide::unknown;
}
