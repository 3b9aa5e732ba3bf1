// The verified copy on a drive: every sector read twice from the disc, with
// the drive's cache pushed out between, and again where the reads differ.
#include "audio/track_copy.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kMoreReads = 16;
constexpr std::uint32_t kMaxReadings = kMoreReads + 2;

// A sector whose first two reads did not settle it: its readings by hash,
// and the bytes of the one the WAV holds.
struct PendingSector {
    std::uint64_t hashes[kMaxReadings];
    std::uint8_t counts[kMaxReadings];
    std::uint8_t clean[kMaxReadings]; // of them without a C2 flag
    std::uint32_t readings;
    std::uint32_t written; // the reading in the WAV
    bool settled;
    std::uint8_t bytes[CDROM_RAW_SECTOR_BYTES];
};

// 64-bit FNV-1a: readings that differ are told apart.
std::uint64_t sector_hash(const std::uint8_t* bytes) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (std::uint32_t i = 0; i < CDROM_RAW_SECTOR_BYTES; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001B3u;
    }
    return hash;
}

// Counts a reading in; gives its index. Two clean readings alike settle it.
std::uint32_t add_reading(PendingSector& pending, std::uint64_t hash, bool flagged) {
    std::uint32_t i = 0;
    while (i < pending.readings && pending.hashes[i] != hash) {
        ++i;
    }
    if (i == pending.readings) {
        pending.hashes[i] = hash;
        pending.counts[i] = 0;
        pending.clean[i] = 0;
        ++pending.readings;
    }
    ++pending.counts[i];
    pending.clean[i] = static_cast<std::uint8_t>(pending.clean[i] + (flagged ? 0 : 1));
    pending.settled = pending.settled || pending.clean[i] >= 2;
    return i;
}

// A further reading of a pending sector: the WAV takes the settled reading,
// else the most frequent one.
bool take_reading(TrackCopy& copy, PendingSector& pending, std::int32_t sector, const std::uint8_t* bytes,
                  bool flagged) {
    if (pending.settled) {
        return true;
    }
    const std::uint32_t i = add_reading(pending, sector_hash(bytes), flagged);
    const bool better = pending.settled ? i != pending.written : pending.counts[i] > pending.counts[pending.written];
    if (!better) {
        return true;
    }
    if (!replace_sector(copy, sector, pending.bytes, bytes)) {
        return false;
    }
    std::memcpy(pending.bytes, bytes, CDROM_RAW_SECTOR_BYTES);
    pending.written = i;
    return true;
}

} // namespace

struct SectorCheck {
    std::uint64_t hash; // of the first pass's reading
    bool flagged;
    PendingSector* pending; // null once the second pass agreed
};

bool check_sectors(TrackCopy& copy, Pass pass, SectorCheck* checks, std::int32_t first, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* bytes = copy.buffer + i * CDROM_RAW_SECTOR_BYTES;
        const bool flagged = copy.flags[i] != 0;
        SectorCheck& check = checks[first + i - copy.stream.disc_first];
        const std::uint64_t hash = sector_hash(bytes);
        if (pass == Pass::first) {
            check = SectorCheck{hash, flagged, nullptr};
            continue;
        }
        if (hash == check.hash && !flagged && !check.flagged) {
            continue;
        }
        void* memory = nullptr;
        if (DosAllocMem(&memory, sizeof(PendingSector), PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
            std::printf("\nError: Not enough memory.\n");
            return false;
        }
        check.pending = static_cast<PendingSector*>(memory);
        PendingSector& pending = *check.pending;
        pending.readings = 0;
        pending.settled = false;
        add_reading(pending, check.hash, check.flagged);
        pending.written = add_reading(pending, hash, flagged);
        std::memcpy(pending.bytes, bytes, CDROM_RAW_SECTOR_BYTES);
    }
    return true;
}

namespace {

// Reads [first, end) a pass at a time; what they give does not matter.
void read_ignored(TrackCopy& copy, std::int64_t first, std::int64_t end) {
    for (auto at = static_cast<std::int32_t>(first); at < end;) {
        const std::uint16_t count = pass_count(at, static_cast<std::int32_t>(end), copy.settings.sectors_per_read);
        read_quietly(copy, at, count);
        at += count;
    }
}

// Reads `cache_sectors` sectors of the disc outside the copy's, those behind
// it first, then the nearest before it, so that the next read of the copy's
// sectors comes from the disc.
void flush_cache(TrackCopy& copy, std::uint32_t cache_sectors, std::int32_t lead_out) {
    const std::int64_t behind = copy.stream.disc_end > 0 ? copy.stream.disc_end : 0;
    const std::int64_t behind_end = behind + cache_sectors < lead_out ? behind + cache_sectors : lead_out;
    read_ignored(copy, behind, behind_end);
    const std::int64_t left = cache_sectors - (behind_end > behind ? behind_end - behind : 0);
    const std::int64_t before_end = copy.stream.disc_first < lead_out ? copy.stream.disc_first : lead_out;
    read_ignored(copy, before_end - left > 0 ? before_end - left : 0, before_end);
}

struct Unsettled {
    std::uint32_t count;
    std::int32_t first;
};

Unsettled unsettled_sectors(const TrackCopy& copy, const SectorCheck* checks) {
    Unsettled found{0, 0};
    for (std::int32_t s = copy.stream.disc_first; s < copy.stream.disc_end; ++s) {
        const PendingSector* pending = checks[s - copy.stream.disc_first].pending;
        if (pending != nullptr && !pending->settled) {
            found.first = found.count == 0 ? s : found.first;
            ++found.count;
        }
    }
    return found;
}

bool unsettled(const TrackCopy& copy, const SectorCheck* checks, std::int32_t s) {
    const PendingSector* pending = checks[s - copy.stream.disc_first].pending;
    return pending != nullptr && !pending->settled;
}

// One more read of every unsettled sector, runs of them a command each.
bool read_round(TrackCopy& copy, SectorCheck* checks) {
    for (std::int32_t s = copy.stream.disc_first; s < copy.stream.disc_end;) {
        if (!unsettled(copy, checks, s)) {
            ++s;
            continue;
        }
        std::int32_t end = s + 1;
        while (end < copy.stream.disc_end && end - s < copy.settings.sectors_per_read && unsettled(copy, checks, end)) {
            ++end;
        }
        const auto count = static_cast<std::uint16_t>(end - s);
        std::uint32_t delivered = 0;
        if (!read_sectors(copy, s, count, delivered)) {
            return false;
        }
        for (std::uint16_t i = 0; i < count; ++i) {
            if (!take_reading(copy, *checks[s + i - copy.stream.disc_first].pending, s + i,
                              copy.buffer + i * CDROM_RAW_SECTOR_BYTES, copy.flags[i] != 0)) {
                return false;
            }
        }
        s = end;
    }
    return true;
}

void free_checks(const TrackCopy& copy, SectorCheck* checks) {
    for (std::int32_t s = copy.stream.disc_first; s < copy.stream.disc_end; ++s) {
        if (checks[s - copy.stream.disc_first].pending != nullptr) {
            DosFreeMem(checks[s - copy.stream.disc_first].pending);
        }
    }
    DosFreeMem(checks);
}

// The passes and the further reads over the copy's sectors.
VerifyResult check_and_repeat(TrackCopy& copy, SectorCheck* checks, std::uint32_t cache_sectors,
                              std::int32_t disc_lead_out) {
    const auto sectors = static_cast<std::uint32_t>(copy.stream.disc_end - copy.stream.disc_first);
    // 1. The whole track once, then, past the cache, again, written this time.
    copy.label = "Reading";
    CopyEnd end = copy_pass(copy, Pass::first, checks);
    if (end != CopyEnd::finished) {
        return VerifyResult{end, 0, 0};
    }
    if (sectors < cache_sectors) {
        flush_cache(copy, cache_sectors, disc_lead_out);
    }
    copy.label = "Verifying";
    copy.position = copy.stream.track_first;
    end = copy_pass(copy, Pass::second, checks);
    if (end != CopyEnd::finished) {
        return VerifyResult{end, 0, 0};
    }

    // 2. The sectors that differed, until two readings agree. Before each
    // round the cache is pushed out unless enough was read since.
    for (std::uint32_t round = 0; round < kMoreReads; ++round) {
        const Unsettled left = unsettled_sectors(copy, checks);
        if (left.count == 0) {
            break;
        }
        if (esc_pressed()) {
            return VerifyResult{CopyEnd::stopped, 0, 0};
        }
        const auto since = round == 0 ? static_cast<std::uint32_t>(copy.stream.disc_end - left.first) : left.count;
        if (since < cache_sectors) {
            flush_cache(copy, cache_sectors, disc_lead_out);
        }
        if (!read_round(copy, checks)) {
            return VerifyResult{CopyEnd::failed, 0, 0};
        }
    }
    const Unsettled left = unsettled_sectors(copy, checks);
    return VerifyResult{CopyEnd::finished, left.count, left.first};
}

} // namespace

VerifyResult verified_passes(TrackCopy& copy, std::uint32_t cache_sectors, std::int32_t disc_lead_out) {
    // A hash a sector, for the first pass's readings; released however the
    // copy ends.
    const auto sectors = static_cast<std::uint32_t>(copy.stream.disc_end - copy.stream.disc_first);
    void* memory = nullptr;
    // A block of no bytes is not to be asked for: an empty track gets one entry.
    const std::uint32_t entries = sectors > 0 ? sectors : 1;
    if (DosAllocMem(&memory, entries * static_cast<std::uint32_t>(sizeof(SectorCheck)),
                    PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
        std::printf("Error: Not enough memory.\n");
        return VerifyResult{CopyEnd::failed, 0, 0};
    }
    auto* checks = static_cast<SectorCheck*>(memory);
    std::memset(checks, 0, entries * sizeof(SectorCheck));
    const VerifyResult result = check_and_repeat(copy, checks, cache_sectors, disc_lead_out);
    free_checks(copy, checks);
    return result;
}
