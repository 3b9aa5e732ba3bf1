// simdrive's READ CD: the raw sectors (or a data sector's user data), each
// with its C2 error pointers where the command asks for them, through the
// drive's read offset and its cache, with the faults the description sets.
#include "tests/simdrive/simdrive.h"

#include "platform/big_endian.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <list>
#include <unordered_map>

namespace simdrive {

namespace {

constexpr int kC2PointerBytes = 294;
constexpr std::uint8_t kC2ErrorBits = 0x02;    // error field 01b: 294 bytes of C2 pointers
constexpr std::uint8_t kC2AndBlockBits = 0x04; // 10b: the pointers, their OR and a pad byte
constexpr int kWrongBytesAt = 1000;            // where a wrong reading differs from the disc
constexpr int kWrongBytes = 16;
constexpr std::uint8_t kFixedWrongBits = 0x5A;
constexpr int kRawSubChannel = 1; // sub-channel selection 001b: P to W, 96 bytes
constexpr int kFormattedQ = 2;    // 010b: the formatted Q, 16 bytes
constexpr int kRawSubChannelBytes = 96;

double stream_start;

// A reading of a sector as the drive gave it.
struct Reading {
    std::uint8_t bytes[kRawBytes];
    bool flagged;
};

// The cache: the readings of the cache_frames sectors read last, from the
// disc or from the cache itself, the one read last at the front.
struct CachedReading {
    Reading reading;
    std::list<int>::iterator place; // in `recent`
};
std::unordered_map<int, CachedReading> cache;
std::list<int> recent;

const Track* track_of(int lba) {
    for (int t = disc.first_track; t <= disc.last_track; ++t) {
        if (lba >= disc.tracks[t].first && lba < disc.tracks[t].end) {
            return &disc.tracks[t];
        }
    }
    return nullptr;
}

bool listed(const std::vector<int>& sectors, int sector) {
    for (int listed_sector : sectors) {
        if (listed_sector == sector) {
            return true;
        }
    }
    return false;
}

// Sectors outside every track that the drive reads all the same: the
// lead-in's pregap and the start of the last lead-out.
bool readable_outside(int sector) {
    const int lead_out = disc.session_lead_out[disc.sessions];
    return (disc.lead_in_readable && sector >= -CD_PREGAP_SECTORS && sector < 0) ||
           (sector >= lead_out && sector < lead_out + disc.lead_out_readable);
}

// The disc's bytes [from, from + length), counted from sector 0's first:
// the BIN's where a track has them, silence elsewhere.
bool disc_bytes(long long from, std::uint8_t* into, int length) {
    while (length > 0) {
        const long long sector = from >= 0 ? from / kRawBytes : -((-from + kRawBytes - 1) / kRawBytes);
        const int within = static_cast<int>(from - sector * kRawBytes);
        const int part = length < kRawBytes - within ? length : kRawBytes - within;
        const Track* track = track_of(static_cast<int>(sector));
        if (track == nullptr) {
            std::memset(into, 0, static_cast<std::size_t>(part));
        } else {
            const off_t at = static_cast<off_t>(track->bin_sector + (sector - track->first)) * kRawBytes + within;
            if (pread(bin_fd, into, static_cast<std::size_t>(part), at) != part) {
                return false;
            }
        }
        from += part;
        into += part;
        length -= part;
    }
    return true;
}

// A new reading of `sector` from the disc: its bytes through the read
// offset (audio only), then the wrong readings the description sets.
bool read_from_disc(int sector, const Track* track, Reading& reading) {
    const bool audio = track == nullptr || (track->control & 0x04) == 0;
    const long long shift = audio ? std::int64_t{disc.read_offset} * CD_BYTES_PER_SAMPLE : 0;
    if (!disc_bytes(std::int64_t{sector} * kRawBytes - shift, reading.bytes, kRawBytes)) {
        return false;
    }
    const long long nth = ++counts.sector_readings[sector];
    reading.flagged = false;
    for (const WrongReads& wrong : disc.wrong_reads) {
        if (wrong.sector != sector || (wrong.first_reads > 0 && nth > wrong.first_reads)) {
            continue;
        }
        // Each wrong reading differs from the disc and from the one before.
        const auto bits = wrong.fixed ? kFixedWrongBits : static_cast<std::uint8_t>(1 + (nth - 1) % 255);
        for (int i = 0; i < kWrongBytes; ++i) {
            reading.bytes[kWrongBytesAt + i] ^= bits;
        }
        reading.flagged = wrong.flagged;
    }
    return true;
}

// A reading of `sector`: from the cache where it holds the sector, else
// from the disc; either way the sector becomes the one read last, and the
// one read longest ago leaves a full cache.
const Reading* reading_of(int sector, const Track* track) {
    static Reading uncached;
    if (disc.cache_frames <= 0) {
        return read_from_disc(sector, track, uncached) ? &uncached : nullptr;
    }
    const auto cached = cache.find(sector);
    if (cached != cache.end()) {
        recent.splice(recent.begin(), recent, cached->second.place);
        return &cached->second.reading;
    }
    Reading reading{};
    if (!read_from_disc(sector, track, reading)) {
        return nullptr;
    }
    if (recent.size() == static_cast<std::size_t>(disc.cache_frames)) {
        cache.erase(recent.back());
        recent.pop_back();
    }
    recent.push_front(sector);
    return &(cache[sector] = CachedReading{reading, recent.begin()}).reading;
}

// The C2 pointers of a reading: a bit for each wrong byte, the first byte's
// in the first pointer byte's high bit; 10b adds their OR and a pad.
void put_c2_pointers(const Reading& reading, std::uint8_t error_field, std::uint8_t* at) {
    std::memset(at, 0, kC2PointerBytes + 2);
    if (!reading.flagged) {
        return;
    }
    for (int i = kWrongBytesAt; i < kWrongBytesAt + kWrongBytes; ++i) {
        at[i / 8] = static_cast<std::uint8_t>(at[i / 8] | 0x80 >> (i % 8));
    }
    if (error_field == kC2AndBlockBits) {
        at[kC2PointerBytes] = 0xFF;
    }
}

// The sub-channel of `sector` READ CD gives with it: the Q of the sector
// the drive's shift names, formatted, or raw with each byte's bit 6 one of
// the Q's 96 bits and bit 7 the P flag of a pause.
std::uint32_t put_sub_channel(int sector, int selection, std::uint8_t* at) {
    std::uint8_t q[kQBytes];
    q_of_sector(sector + disc.q_shift, q);
    if (selection == kFormattedQ) {
        std::memcpy(at, q, kQBytes);
        return kQBytes;
    }
    const bool pause = q[2] == 0 && (q[0] & 0x0F) == 1;
    for (int i = 0; i < kRawSubChannelBytes; ++i) {
        const bool q_bit = (q[i / 8] >> (7 - i % 8) & 1) != 0;
        at[i] = static_cast<std::uint8_t>((pause ? 0x80 : 0x00) | (q_bit ? 0x40 : 0x00));
    }
    return kRawSubChannelBytes;
}

} // namespace

void empty_cache() {
    cache.clear();
    recent.clear();
}

// READ CD: the raw sectors, or a data sector's user data alone.
Sense read_cd(const std::uint8_t* cdb, Transfer& io) {
    ++counts.read_commands;
    if (disc.signal_number != 0 && counts.frames >= disc.signal_after) {
        const int signal_number = disc.signal_number;
        disc.signal_number = 0; // once
        raise(signal_number);
    }
    const State state = drive_state();
    if (state != State::ready) {
        return not_ready_sense(state);
    }
    const int expected = cdb[1] >> 2 & 0x07;
    const int lba = static_cast<int>(load_be32(cdb + 2));
    int frames = static_cast<int>(load_be24(cdb + 6));
    const int command_end = lba + frames;
    const int fields = cdb[9] & 0xF8;
    const std::uint8_t error_field = cdb[9] & 0x06;
    const std::uint32_t c2_bytes = error_field == kC2ErrorBits ? kC2PointerBytes : error_field == 0 ? 0 : 296;
    const int selection = cdb[10] & 0x07;
    if (selection != 0 && (disc.no_sub_channel_reads || (selection != kRawSubChannel && selection != kFormattedQ))) {
        return Sense{5, 0x24, 0x00};
    }
    if (disc.longest_command > 0 && frames > disc.longest_command) {
        return Sense{5, 0x24, 0x00};
    }
    if (error_field != 0 &&
        (disc.no_c2 || error_field == 0x06 || (disc.c2_block_only && error_field == kC2ErrorBits))) {
        return Sense{5, 0x24, 0x00};
    }
    if (disc.short_transfer > 0 && frames > disc.short_transfer) {
        frames = disc.short_transfer;
    }
    std::uint32_t done = 0;
    for (int i = 0; i < frames; ++i) {
        const int sector = lba + i;
        const Track* track = track_of(sector);
        if (track == nullptr && !readable_outside(sector)) {
            return Sense{5, 0x21, 0x00, sector, command_end};
        }
        const bool data = track != nullptr && (track->control & 0x04) != 0;
        if (data && expected == 1) {
            return Sense{5, 0x64, 0x00, sector, command_end};
        }
        if ((!data && expected > 1) || (data && disc.no_raw_data && fields != 0x10)) {
            return Sense{5, 0x64, 0x00, sector, command_end};
        }
        if (listed(disc.empty_reads, sector)) {
            break; // GOOD, the sectors before it moved
        }
        if (listed(disc.medium_errors, sector)) {
            return Sense{3, 0x11, 0x00, sector, command_end};
        }
        for (int& marginal : disc.marginal_errors) {
            if (marginal == sector) {
                marginal = -1;
                return Sense{3, 0x11, 0x00, sector, command_end};
            }
        }
        if (disc.tray_opens_after > 0 && counts.frames >= disc.tray_opens_after) {
            return Sense{2, 0x3A, 0x02};
        }
        const Reading* reading = reading_of(sector, track);
        if (reading == nullptr) {
            return Sense{3, 0x11, 0x05, sector, command_end};
        }
        // Raw frames, or a data sector's 2048 bytes of user data; then the
        // C2 pointers where they are asked for.
        const bool user_data_only = data && fields == 0x10;
        std::uint8_t answer[kRawBytes + kC2PointerBytes + 2 + kRawSubChannelBytes];
        const std::uint8_t* from = user_data_only ? reading->bytes + 16 : reading->bytes;
        const std::uint32_t sector_size = user_data_only ? CD_MODE1_DATA_BYTES : CDROM_RAW_SECTOR_BYTES;
        std::memcpy(answer, from, sector_size);
        put_c2_pointers(*reading, error_field, answer + sector_size);
        const std::uint32_t sub_channel_bytes =
            selection == 0 ? 0 : put_sub_channel(sector, selection, answer + sector_size + c2_bytes);
        const std::uint32_t size = sector_size + c2_bytes + sub_channel_bytes;
        if (done + size > io.length) {
            return Sense{5, 0x24, 0x00};
        }
        if (disc.partial_transfer > 0 && done + size > static_cast<std::uint32_t>(disc.partial_transfer)) {
            const std::uint32_t part = static_cast<std::uint32_t>(disc.partial_transfer) - done;
            std::memcpy(io.buffer + done, answer, part);
            std::memset(io.buffer + done + part, 0xEE, size - part);
            io.moved = done + part;
            break;
        }
        std::memcpy(io.buffer + done, answer, size);
        done += size;
        io.moved = done;
        ++counts.frames;
        disc.last_read = sector;
    }
    // The drive streams at its speed from its first read on, reading ahead:
    // a command ends when the disc has passed under the head up to its last
    // frame, or at once when the host comes late.
    if (disc.speed > 0) {
        if (counts.drive_seconds == 0) {
            stream_start = now();
        }
        counts.drive_seconds += frames / (double{CD_SECTORS_PER_SECOND} * disc.speed);
        sleep_for(stream_start + counts.drive_seconds - now());
    }
    return kGood;
}

} // namespace simdrive
