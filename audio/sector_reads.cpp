// The copy's reads of disc sectors: C2 flags where the drive gives them, and
// silence for the sectors outside the track that the disc does not have.
#include "audio/track_copy.h"

#include <cstdio>
#include <cstring>

namespace {

// One command for [first, first + count) into the buffer at sector `at`.
ReadResult read_into(TrackCopy& copy, std::int32_t first, std::uint16_t count, std::uint32_t at) {
    store_le32(copy.packet.start_sector, static_cast<std::uint32_t>(first));
    store_le16(copy.packet.sector_count, count);
    std::uint8_t* bytes = copy.buffer + at * CDROM_RAW_SECTOR_BYTES;
    if (copy.c2) {
        // The flags land behind the sectors, where the next part's bytes go
        // after them; the buffer holds a pass and its flags.
        const std::uint32_t room = copy.settings.sectors_per_read * (CDROM_RAW_SECTOR_BYTES + 1);
        const ReadResult read = read_long_c2(copy.drive, copy.packet, bytes, room - at * CDROM_RAW_SECTOR_BYTES);
        if (read.status != ERROR_BAD_COMMAND) {
            const std::uint32_t sector_bytes = count * CDROM_RAW_SECTOR_BYTES;
            std::memcpy(copy.flags + at, bytes + sector_bytes, count);
            return ReadResult{read.status, read.delivered < sector_bytes ? read.delivered : sector_bytes};
        }
        copy.c2 = false; // the drive refused the field: plain reads from now on
    }
    std::memset(copy.flags + at, 0, count);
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
