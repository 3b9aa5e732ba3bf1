// The copy's reads of disc sectors: C2 flags where the drive gives them, and
// silence for the sectors outside the track that the disc does not have.
#include "audio/disc_marks/disc_marks.h"
#include "audio/track_copy.h"

#include <cstdio>
#include <cstring>

namespace {

// One read that asks for more than the sectors: their C2 flags, their Q
// positions, or both. What the drive puts behind the sectors lands over the
// buffer's next sectors, which an earlier read of the same pass may hold:
// those bytes are kept aside and put back. The positions go to the trail.
ReadResult read_behind(TrackCopy& copy, std::int32_t first, std::uint16_t count, std::uint32_t at, bool c2, bool subq) {
    std::uint8_t* bytes = copy.buffer + at * CDROM_RAW_SECTOR_BYTES;
    const std::uint32_t sector_bytes = count * CDROM_RAW_SECTOR_BYTES;
    std::uint8_t* behind = bytes + sector_bytes;
    const std::uint32_t per_sector = (c2 ? 1 : 0) + (subq ? CDROM_POSITION_LENGTH : 0);
    const std::uint32_t behind_bytes = count * per_sector;
    std::uint8_t kept[CDROM_MAX_SECTORS_PER_READ * (1 + CDROM_POSITION_LENGTH)];
    std::memcpy(kept, behind, behind_bytes);
    // The buffer holds a pass with what comes behind its sectors.
    const std::uint32_t room =
        copy.settings.sectors_per_read * (CDROM_RAW_SECTOR_BYTES + per_sector) - at * CDROM_RAW_SECTOR_BYTES;
    const ReadResult read = !subq ? read_long_c2(copy.drive, copy.packet, bytes, room)
                            : c2  ? read_long_c2_subq(copy.drive, copy.packet, bytes, room)
                                  : read_long_subq(copy.drive, copy.packet, bytes, room);
    if (read.status != ERROR_BAD_COMMAND) {
        if (c2) {
            std::memcpy(copy.flags + at, behind, count);
        } else {
            std::memset(copy.flags + at, 0, count);
        }
        if (subq && read.status == NO_ERROR) {
            SectorPosition positions[CDROM_MAX_SECTORS_PER_READ];
            std::memcpy(positions, behind + (c2 ? count : 0), count * sizeof(SectorPosition));
            note_positions(*copy.settings.trail, first, count, positions);
        }
    }
    std::memcpy(behind, kept, behind_bytes);
    return ReadResult{read.status, read.delivered < sector_bytes ? read.delivered : sector_bytes};
}

// One command for [first, first + count) into the buffer at sector `at`,
// with the C2 flags and the Q positions that the copy asks for. A drive that
// refuses either is read without it from then on; where it refuses both
// together, the Q alone tells which.
ReadResult read_into(TrackCopy& copy, std::int32_t first, std::uint16_t count, std::uint32_t at) {
    store_le32(copy.packet.start_sector, static_cast<std::uint32_t>(first));
    store_le16(copy.packet.sector_count, count);
    PositionTrail* trail = copy.settings.trail;
    while (copy.c2 || (trail != nullptr && !trail->refused)) {
        const bool subq = trail != nullptr && !trail->refused;
        ReadResult read = read_behind(copy, first, count, at, copy.c2, subq);
        if (read.status != ERROR_BAD_COMMAND) {
            return read;
        }
        if (copy.c2 && subq) {
            read = read_behind(copy, first, count, at, false, true);
            if (read.status != ERROR_BAD_COMMAND) {
                copy.c2 = false; // the drive refused the flags: Q alone from now on
                return read;
            }
        }
        if (subq) {
            trail->refused = true; // no sub-channel with the reads: the marks are searched for afterwards
        } else {
            copy.c2 = false; // the drive refused the field: plain reads from now on
        }
    }
    std::memset(copy.flags + at, 0, count);
    std::uint8_t* bytes = copy.buffer + at * CDROM_RAW_SECTOR_BYTES;
    return read_long(copy.drive, copy.packet, bytes, copy.buffer_length - at * CDROM_RAW_SECTOR_BYTES);
}

// The same, its sectors counted into a verified copy's clock as the drive
// delivered them, whatever the read is for.
ReadResult read_command(TrackCopy& copy, std::int32_t first, std::uint16_t count, std::uint32_t at) {
    const ReadResult read = read_into(copy, first, count, at);
    const std::uint32_t sectors = read.delivered / CDROM_RAW_SECTOR_BYTES;
    if (copy.clock != nullptr) {
        stamp_reads(*copy.clock, first, sectors < count ? sectors : count);
    }
    return read;
}

void print_read_failure(const ReadResult& read) {
    std::printf("\n\nError: Read %ld bytes.\n\n", static_cast<long>(read.delivered));
    std::printf("sys%ld: IOCD_READ_LONG error\n", static_cast<long>(read.status));
    const char* reason = read_failure_reason();
    if (*reason != '\0') {
        std::printf("%s\n", reason);
    }
}

void silence(TrackCopy& copy, std::uint32_t at, std::uint32_t count) {
    std::memset(copy.buffer + at * CDROM_RAW_SECTOR_BYTES, 0, count * CDROM_RAW_SECTOR_BYTES);
    std::memset(copy.flags + at, 0, count);
}

// Sectors of [first, first + count), all outside the track: once together,
// then one by one where that found no sector; those without one are silence.
bool read_outside(TrackCopy& copy, std::int32_t first, std::int32_t count, std::uint32_t at) {
    if (count <= 0) {
        return true;
    }
    const ReadResult read = read_command(copy, first, static_cast<std::uint16_t>(count), at);
    if (read.status == ERROR_SECTOR_NOT_FOUND && count == 1) {
        silence(copy, at, 1);
        return true;
    }
    if (read.status != ERROR_SECTOR_NOT_FOUND) {
        if (read.status != NO_ERROR) {
            print_read_failure(read);
        }
        return read.status == NO_ERROR;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        if (!read_outside(copy, first + i, 1, at + static_cast<std::uint32_t>(i))) {
            return false;
        }
    }
    return true;
}

} // namespace

bool read_sectors(TrackCopy& copy, std::int32_t first, std::uint16_t count, std::uint32_t& delivered) {
    const std::int32_t end = first + count;
    const ReadResult read = read_command(copy, first, count, 0);
    delivered = read.delivered < copy.buffer_length ? read.delivered : copy.buffer_length;
    if (read.status == NO_ERROR) {
        return true;
    }
    // 1. Only a sector the offset reaches outside the track may be missing.
    const std::int32_t inside_first = first > copy.stream.track_first ? first : copy.stream.track_first;
    const std::int32_t inside_end = end < copy.stream.track_end ? end : copy.stream.track_end;
    if (read.status != ERROR_SECTOR_NOT_FOUND || (inside_first <= first && inside_end >= end)) {
        print_read_failure(read);
        return false;
    }
    // 2. The track's own part must read.
    if (inside_first < inside_end) {
        const auto at = static_cast<std::uint32_t>(inside_first - first);
        const ReadResult inside =
            read_command(copy, inside_first, static_cast<std::uint16_t>(inside_end - inside_first), at);
        if (inside.status != NO_ERROR) {
            print_read_failure(inside);
            return false;
        }
    }
    // 3. The parts before and behind it.
    const std::int32_t before_end = inside_first < inside_end ? inside_first : end;
    const std::int32_t behind_first = inside_first < inside_end ? inside_end : end;
    if (!read_outside(copy, first, before_end - first, 0) ||
        !read_outside(copy, behind_first, end - behind_first, static_cast<std::uint32_t>(behind_first - first))) {
        return false;
    }
    delivered = static_cast<std::uint32_t>(count) * CDROM_RAW_SECTOR_BYTES;
    return true;
}

std::uint32_t read_quietly(TrackCopy& copy, std::int32_t first, std::uint16_t count) {
    const std::uint32_t sectors = read_command(copy, first, count, 0).delivered / CDROM_RAW_SECTOR_BYTES;
    return sectors < count ? sectors : count;
}
