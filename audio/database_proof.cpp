// A verified copy proved by the database file: the first read, written at
// once, settles every sector its AccurateRip sums count where a response
// holds them; the second pass reads only the sectors left to settle.
#include "audio/track_copy.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

bool settled(const TrackCopy& copy, const SectorCheck* checks, std::int32_t sector) {
    return (checks[sector - copy.stream.disc_first].state & kSectorSettled) != 0;
}

// The second reading of a sector the WAV holds the first of: alike and
// unflagged, it settles; else the WAV and the figures take it, as the
// second pass of a copy without the database would have written it.
bool compare_reading(TrackCopy& copy, SectorCheck& check, std::int32_t sector, const std::uint8_t* bytes,
                     bool flagged) {
    const std::uint64_t hash = sector_hash(bytes);
    if (hash == check.first_hash && !flagged && (check.state & kSectorFirstFlagged) == 0) {
        check.state |= kSectorSettled;
        return true;
    }
    check.second_hash = hash;
    check.state |= kSectorDiffered | (flagged ? kSectorSecondFlagged : 0);
    return hash == check.first_hash || replace_sector(copy, sector, check.held, bytes);
}

} // namespace

void settle_proven(const TrackCopy& copy, SectorCheck* checks, std::uint32_t index) {
    // A match at another pressing's offset proves shifted samples, some of
    // them read only once around the track: it settles nothing.
    const TrackMatch match = match_track(*copy.settings.database, index, copy.figures.sums.v1, copy.figures.sums.v2);
    if (match.confidence == 0) {
        return;
    }
    for (std::int32_t s = copy.stream.disc_first; s < copy.stream.disc_end; ++s) {
        if (sector_counted(copy, s)) {
            checks[s - copy.stream.disc_first].state |= kSectorSettled;
        }
    }
}

CopyEnd recheck_pass(TrackCopy& copy, SectorCheck* checks) {
    const std::int32_t shift = copy.stream.disc_first - copy.stream.track_first;
    for (std::int32_t next = copy.stream.disc_first;;) {
        if (esc_pressed()) {
            return CopyEnd::stopped;
        }
        // 1. The next run of sectors yet to settle, a pass at most.
        while (next < copy.stream.disc_end && settled(copy, checks, next)) {
            ++next;
        }
        if (next == copy.stream.disc_end) {
            copy.position = copy.stream.track_end;
            return CopyEnd::finished;
        }
        std::int32_t end = next + 1;
        while (end < copy.stream.disc_end && end - next < copy.settings.sectors_per_read &&
               !settled(copy, checks, end)) {
            ++end;
        }
        // 2. Read, with the progress line where the run starts in the track.
        copy.label = "Verifying";
        const bool shown = next - shift < copy.stream.track_end;
        if (shown) {
            print_progress(copy, next - shift);
        }
        const auto count = static_cast<std::uint16_t>(end - next);
        std::uint32_t delivered = 0;
        if (!read_sectors(copy, next, count, delivered)) {
            return CopyEnd::failed;
        }
        if (shown) {
            std::printf("\r");
        }
        // 3. Each sector against its first reading.
        for (std::uint16_t k = 0; k < count; ++k) {
            SectorCheck& check = checks[next + k - copy.stream.disc_first];
            if (!compare_reading(copy, check, next + k, copy.buffer + k * CDROM_RAW_SECTOR_BYTES, copy.flags[k] != 0)) {
                return CopyEnd::failed;
            }
        }
        next = end;
        copy.position = next - shift < copy.stream.track_end ? next - shift : copy.stream.track_end;
    }
}
