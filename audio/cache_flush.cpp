// A verified copy's account of the drive's cache: which reads came from the
// disc, and the reads that push the cache out before a sector is read again.
// A frame read from the disc pushes one frame out of the cache; one the
// cache answered pushes none, so only frames counted from the disc count.
#include "audio/track_copy.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

std::uint32_t* stamp_of(const ReadClock& clock, std::int32_t sector) {
    return sector >= clock.first && sector < clock.end ? clock.stamps + (sector - clock.first) : nullptr;
}

// Whether a read of a sector with this stamp, after `between` more frames
// counted from the disc, comes from the disc.
bool from_disc(const ReadClock& clock, std::uint32_t stamp, std::uint32_t between) {
    return stamp == 0 || (stamp != kRefusedStamp && clock.count + between - stamp >= clock.cache_sectors);
}

} // namespace

std::uint32_t stamp_reads(ReadClock& clock, std::int32_t first, std::uint32_t count) {
    std::uint32_t counted = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t* stamp = stamp_of(clock, first + static_cast<std::int32_t>(i));
        if (stamp == nullptr) {
            continue;
        }
        if (from_disc(clock, *stamp, 0)) {
            ++clock.count;
            ++counted;
        }
        *stamp = clock.count;
    }
    return counted;
}

bool read_before(const ReadClock& clock, std::int32_t sector) {
    const std::uint32_t* stamp = stamp_of(clock, sector);
    return stamp != nullptr && *stamp != 0 && *stamp != kRefusedStamp;
}

std::uint32_t frames_short(const ReadClock& clock, std::int32_t sector, std::uint32_t between) {
    if (!read_before(clock, sector)) {
        return 0;
    }
    const std::uint32_t since = clock.count + between - *stamp_of(clock, sector);
    return since >= clock.cache_sectors ? 0 : clock.cache_sectors - since;
}

namespace {

// Whether a flush may read the sector: one of the session's, not one of the
// copy's that has yet to settle, and, read after `between` more frames
// counted from the disc, read from the disc.
bool may_flush(const TrackCopy& copy, const SectorCheck* checks, std::int32_t sector, std::uint32_t between) {
    const ReadClock& clock = *copy.clock;
    if (sector < clock.session_first || sector >= clock.session_end) {
        return false;
    }
    if (sector >= copy.stream.disc_first && sector < copy.stream.disc_end &&
        (checks[sector - copy.stream.disc_first].state & kSectorSettled) == 0) {
        return false;
    }
    return from_disc(clock, *stamp_of(clock, sector), between);
}

struct SectorRange {
    std::int32_t first;
    std::int32_t end;
};

// Reads runs of the sectors of `range` that a flush may read, a pass at most
// each, until `frames` are counted from the disc; gives how many were. What
// the drive would not deliver is not asked for again.
std::uint32_t flush_range(TrackCopy& copy, const SectorCheck* checks, SectorRange range, std::uint32_t frames) {
    ReadClock& clock = *copy.clock;
    std::uint32_t counted = 0;
    for (std::int32_t s = range.first; s < range.end && counted < frames;) {
        if (!may_flush(copy, checks, s, 0)) {
            ++s;
            continue;
        }
        const std::uint32_t left = frames - counted;
        const std::uint32_t most = left < copy.settings.sectors_per_read ? left : copy.settings.sectors_per_read;
        std::int32_t end = s + 1;
        while (end < range.end && static_cast<std::uint32_t>(end - s) < most &&
               may_flush(copy, checks, end, static_cast<std::uint32_t>(end - s))) {
            ++end;
        }
        const std::uint32_t before = clock.count;
        const std::uint32_t delivered = read_quietly(copy, s, static_cast<std::uint16_t>(end - s));
        counted += clock.count - before;
        for (std::int32_t refused = s + static_cast<std::int32_t>(delivered); refused < end; ++refused) {
            *stamp_of(clock, refused) = kRefusedStamp;
        }
        s = end;
    }
    return counted;
}

} // namespace

bool push_out_cache(TrackCopy& copy, const SectorCheck* checks, std::uint32_t frames) {
    const ReadClock& clock = *copy.clock;
    std::uint32_t counted = 0;
    while (counted < frames) {
        // Behind the copy, then the nearest before it, then the rest before
        // it, then the copy's own; sectors passed over as read too lately
        // may serve once the others are read.
        const std::int32_t before = copy.stream.disc_first - static_cast<std::int32_t>(frames - counted);
        const std::int32_t near = before > clock.session_first ? before : clock.session_first;
        const SectorRange ranges[] = {{copy.stream.disc_end, clock.session_end},
                                      {near, copy.stream.disc_first},
                                      {clock.session_first, near},
                                      {copy.stream.disc_first, copy.stream.disc_end}};
        std::uint32_t now = 0;
        for (const SectorRange& range : ranges) {
            now += flush_range(copy, checks, range, frames - counted - now);
        }
        if (now == 0) {
            std::printf("\nError: Too few other sectors could be read to push the drive's cache of %u sectors out; "
                        "the copy cannot be verified.\n",
                        static_cast<unsigned>(clock.cache_sectors));
            return false;
        }
        counted += now;
    }
    return true;
}
