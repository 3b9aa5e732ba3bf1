// The further reads of a verified copy: the sectors whose two passes did not
// settle them, a window of them at a time, read again round by round until
// two readings agree, the drive's cache pushed out before each round.
#include "audio/track_copy.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

constexpr std::uint32_t kMoreReads = 16;
constexpr std::uint32_t kMaxReadings = kMoreReads + 2;

// The sectors whose readings are kept at once: their memory bounds what the
// further reads take, however many sectors need them.
constexpr std::uint32_t kWindowSectors = 4096;

// A sector of the window: its readings by hash.
struct PendingSector {
    std::int32_t sector;
    std::uint32_t readings;
    std::uint32_t written; // the reading the WAV holds
    bool settled;
    std::uint64_t hashes[kMaxReadings];
    std::uint8_t counts[kMaxReadings];
    std::uint8_t clean[kMaxReadings]; // of them without a C2 flag
};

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
bool take_reading(TrackCopy& copy, PendingSector& pending, SectorCheck& check, const std::uint8_t* bytes,
                  bool flagged) {
    const std::uint32_t i = add_reading(pending, sector_hash(bytes), flagged);
    if (pending.settled) {
        check.state |= kSectorSettled;
    }
    const bool better = pending.settled ? i != pending.written : pending.counts[i] > pending.counts[pending.written];
    if (!better) {
        return true;
    }
    if (!replace_sector(copy, pending.sector, check.held, bytes)) {
        return false;
    }
    pending.written = i;
    return true;
}

// The next window: up to kWindowSectors sectors from `from` on whose passes
// differed, with those two readings; moves `from` past them.
std::uint32_t fill_window(const TrackCopy& copy, const SectorCheck* checks, std::int32_t& from, PendingSector* window) {
    std::uint32_t n = 0;
    for (; from < copy.stream.disc_end && n < kWindowSectors; ++from) {
        const SectorCheck& check = checks[from - copy.stream.disc_first];
        if ((check.state & kSectorDiffered) == 0) {
            continue;
        }
        PendingSector& pending = window[n++];
        pending.sector = from;
        pending.readings = 0;
        pending.settled = false;
        add_reading(pending, check.first_hash, (check.state & kSectorFirstFlagged) != 0);
        pending.written = add_reading(pending, check.second_hash, (check.state & kSectorSecondFlagged) != 0);
    }
    return n;
}

bool any_unsettled(const PendingSector* window, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!window[i].settled) {
            return true;
        }
    }
    return false;
}

// Frames to read from the disc before a round so that each unsettled sector
// of the window, read in order, comes from the disc.
std::uint32_t frames_before_round(const ReadClock& clock, const PendingSector* window, std::uint32_t n) {
    std::uint32_t most = 0;
    std::uint32_t between = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (window[i].settled) {
            continue;
        }
        const std::uint32_t short_of = frames_short(clock, window[i].sector, between);
        most = short_of > most ? short_of : most;
        between += read_before(clock, window[i].sector) ? 1 : 0;
    }
    return most;
}

// One more reading of every unsettled sector of the window, runs of them a
// command each.
bool read_round(TrackCopy& copy, SectorCheck* checks, PendingSector* window, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n;) {
        if (window[i].settled) {
            ++i;
            continue;
        }
        std::uint32_t end = i + 1;
        while (end < n && end - i < copy.settings.sectors_per_read && !window[end].settled &&
               window[end].sector == window[end - 1].sector + 1) {
            ++end;
        }
        const auto count = static_cast<std::uint16_t>(end - i);
        std::uint32_t delivered = 0;
        if (!read_sectors(copy, window[i].sector, count, delivered)) {
            return false;
        }
        for (std::uint16_t k = 0; k < count; ++k) {
            PendingSector& pending = window[i + k];
            if (!take_reading(copy, pending, checks[pending.sector - copy.stream.disc_first],
                              copy.buffer + k * CDROM_RAW_SECTOR_BYTES, copy.flags[k] != 0)) {
                return false;
            }
        }
        i = end;
    }
    return true;
}

// The window's sectors, all read again, and those that never settled, into
// the counts of the track's own and of those outside it.
void count_unsettled(const TrackCopy& copy, const PendingSector* window, std::uint32_t n, Unsettled& left) {
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::int32_t s = window[i].sector;
        if (left.reread < kRereadsShown) {
            left.reread_at[left.reread] = s;
        }
        ++left.reread;
        if (window[i].settled) {
            continue;
        }
        if (s >= copy.stream.track_first && s < copy.stream.track_end) {
            left.first_own = left.own == 0 ? s : left.first_own;
            ++left.own;
        } else {
            left.first_outside = left.outside == 0 ? s : left.first_outside;
            ++left.outside;
        }
    }
}

// Window after window: up to 16 rounds each, the cache pushed out first.
CopyEnd settle_windows(TrackCopy& copy, SectorCheck* checks, PendingSector* window, Unsettled& left) {
    for (std::int32_t from = copy.stream.disc_first;;) {
        const std::uint32_t n = fill_window(copy, checks, from, window);
        if (n == 0) {
            return CopyEnd::finished;
        }
        for (std::uint32_t round = 0; round < kMoreReads && any_unsettled(window, n); ++round) {
            if (esc_pressed()) {
                return CopyEnd::stopped;
            }
            if (!push_out_cache(copy, checks, frames_before_round(*copy.clock, window, n)) ||
                !read_round(copy, checks, window, n)) {
                return CopyEnd::failed;
            }
        }
        count_unsettled(copy, window, n, left);
    }
}

} // namespace

CopyEnd settle_sectors(TrackCopy& copy, SectorCheck* checks, Unsettled& left) {
    left = Unsettled{};
    // 1. Nothing to read again, no window.
    std::int32_t s = copy.stream.disc_first;
    while (s < copy.stream.disc_end && (checks[s - copy.stream.disc_first].state & kSectorDiffered) == 0) {
        ++s;
    }
    if (s == copy.stream.disc_end) {
        return CopyEnd::finished;
    }
    // 2. The window, released however the rounds end.
    void* memory = nullptr;
    if (DosAllocMem(&memory, kWindowSectors * static_cast<std::uint32_t>(sizeof(PendingSector)),
                    PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
        std::printf("\nError: Not enough memory.\n");
        return CopyEnd::failed;
    }
    const CopyEnd end = settle_windows(copy, checks, static_cast<PendingSector*>(memory), left);
    DosFreeMem(memory);
    return end;
}
