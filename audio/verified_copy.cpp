// The verified copy on a drive: every sector read twice from the disc, with
// the drive's cache pushed out between where the track is too short to do
// it, and again where the reads differ.
#include "audio/track_copy.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>

std::uint64_t sector_hash(const std::uint8_t* bytes) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (std::uint32_t i = 0; i < CDROM_RAW_SECTOR_BYTES; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001B3u;
    }
    return hash;
}

void check_sectors(TrackCopy& copy, Pass pass, SectorCheck* checks, std::int32_t first, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* bytes = copy.buffer + i * CDROM_RAW_SECTOR_BYTES;
        const bool flagged = copy.flags[i] != 0;
        SectorCheck& check = checks[first + i - copy.stream.disc_first];
        const std::uint64_t hash = sector_hash(bytes);
        if (pass == Pass::first || pass == Pass::proving) {
            // A proving pass has written the sector: what it adds to the
            // figures is kept, for a second reading to take its place.
            const SectorSums held = pass == Pass::proving ? sector_sums(copy, first + i, bytes) : SectorSums{0, {0, 0}};
            check = SectorCheck{hash, 0, held, flagged ? kSectorFirstFlagged : std::uint8_t{0}};
            continue;
        }
        if (hash == check.first_hash && !flagged && (check.state & kSectorFirstFlagged) == 0) {
            check.state |= kSectorSettled;
            continue;
        }
        // Kept for the further reads: the reading's hash and what the bytes
        // just written add to the figures.
        check.second_hash = hash;
        check.held = sector_sums(copy, first + i, bytes);
        check.state |= kSectorDiffered | (flagged ? kSectorSecondFlagged : 0);
    }
}

namespace {

// Frames to read from the disc before the second pass so that each of the
// copy's sectors yet to settle, read again in order, comes from the disc;
// those the drive delivered in the first pass count for the sectors after
// them.
std::uint32_t frames_before_second_pass(const TrackCopy& copy, const SectorCheck* checks) {
    std::uint32_t most = 0;
    std::uint32_t between = 0;
    for (std::int32_t s = copy.stream.disc_first; s < copy.stream.disc_end; ++s) {
        if ((checks[s - copy.stream.disc_first].state & kSectorSettled) != 0) {
            continue;
        }
        const std::uint32_t short_of = frames_short(*copy.clock, s, between);
        most = short_of > most ? short_of : most;
        between += read_before(*copy.clock, s) ? 1 : 0;
    }
    return most;
}

// The passes and the further reads over the copy's sectors.
VerifyResult check_and_repeat(TrackCopy& copy, SectorCheck* checks, std::uint32_t index) {
    // 1. The whole track once, written at once where a database file may
    // prove it.
    const bool judged = copy.settings.database != nullptr;
    copy.label = "Reading";
    CopyEnd end = copy_pass(copy, judged ? Pass::proving : Pass::first, checks);
    if (end != CopyEnd::finished) {
        return VerifyResult{end, {}};
    }
    // 2. The sectors the database does not prove (all, without it) again,
    // the cache pushed out first; written now without the database.
    if (judged) {
        // What the proving pass wrote is the first reading, so far.
        copy.figures.first_crc = copy.figures.crc;
        settle_proven(copy, checks, index);
    }
    if (!push_out_cache(copy, checks, frames_before_second_pass(copy, checks))) {
        return VerifyResult{CopyEnd::failed, {}};
    }
    if (judged) {
        end = recheck_pass(copy, checks);
    } else {
        copy.label = "Verifying";
        copy.position = copy.stream.track_first;
        end = copy_pass(copy, Pass::second, checks);
    }
    if (end != CopyEnd::finished) {
        return VerifyResult{end, {}};
    }

    // 3. The sectors that differed, until two readings agree.
    Unsettled left{};
    end = settle_sectors(copy, checks, left);
    return VerifyResult{end, left};
}

// A block of `entries` zeroed records of `size` bytes; null after the
// failure's line. A block of no bytes is not to be asked for: none gets one.
void* zeroed_block(std::uint32_t entries, std::uint32_t size) {
    const std::uint32_t bytes = (entries > 0 ? entries : 1) * size;
    void* memory = nullptr;
    if (DosAllocMem(&memory, bytes, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
        std::printf("Error: Not enough memory.\n");
        return nullptr;
    }
    std::memset(memory, 0, bytes);
    return memory;
}

} // namespace

VerifyResult verified_passes(TrackCopy& copy, std::uint32_t cache_sectors, const GrabExtent& session,
                             std::uint32_t index) {
    // 1. A check a sector of the copy, and a stamp a sector of the copy and
    // of its session; released however the copy ends.
    const auto sectors = static_cast<std::uint32_t>(copy.stream.disc_end - copy.stream.disc_first);
    void* checks = zeroed_block(sectors, sizeof(SectorCheck));
    if (checks == nullptr) {
        return VerifyResult{CopyEnd::failed, {}};
    }
    const std::int32_t first =
        session.first_sector < copy.stream.disc_first ? session.first_sector : copy.stream.disc_first;
    const std::int32_t end = session.end_sector > copy.stream.disc_end ? session.end_sector : copy.stream.disc_end;
    void* stamps = zeroed_block(static_cast<std::uint32_t>(end - first), sizeof(std::uint32_t));
    if (stamps == nullptr) {
        DosFreeMem(checks);
        return VerifyResult{CopyEnd::failed, {}};
    }

    // 2. The copy, every read counted into the clock.
    ReadClock clock{.cache_sectors = cache_sectors,
                    .count = 1,
                    .first = first,
                    .end = end,
                    .session_first = session.first_sector,
                    .session_end = session.end_sector,
                    .stamps = static_cast<std::uint32_t*>(stamps)};
    copy.clock = &clock;
    const VerifyResult result = check_and_repeat(copy, static_cast<SectorCheck*>(checks), index);
    copy.clock = nullptr;
    DosFreeMem(stamps);
    DosFreeMem(checks);
    return result;
}
