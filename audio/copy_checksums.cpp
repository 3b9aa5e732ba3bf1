// The plain, byte-at-a-time form of the copy's checksums.
#include "audio/copy_checksums.h"

namespace {

constexpr std::uint32_t kCrcPolynomial = 0xEDB88320u;
constexpr std::uint32_t kSkippedWords = 5 * 588; // five sectors of samples at either end of the disc

// One byte into the register, with neither the initial nor the final xor.
std::uint32_t crc_step(std::uint32_t reg, std::uint8_t byte) {
    reg ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
        reg = (reg >> 1) ^ ((reg & 1u) != 0 ? kCrcPolynomial : 0u);
    }
    return reg;
}

std::uint32_t word_at(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool counted(const AccurateRipSums& sums, std::uint32_t word) {
    return word >= sums.first_counted && word < sums.end_counted;
}

// Word `word` of the track into the sums, or out of them.
void account(AccurateRipSums& sums, std::uint32_t word, std::uint32_t value, bool remove) {
    if (!counted(sums, word)) {
        return;
    }
    const std::uint64_t product = static_cast<std::uint64_t>(value) * (static_cast<std::uint64_t>(word) + 1);
    const auto low = static_cast<std::uint32_t>(product);
    const auto both = static_cast<std::uint32_t>(low + static_cast<std::uint32_t>(product >> 32));
    sums.v1 = remove ? sums.v1 - low : sums.v1 + low;
    sums.v2 = remove ? sums.v2 - both : sums.v2 + both;
}

bool is_audio(const TrackTable& table, std::uint32_t t) {
    return (table[t - 1].control & TRACK_CONTROL_DATA) == 0;
}

std::uint32_t digit_sum(std::uint32_t n) {
    std::uint32_t sum = 0;
    for (; n > 0; n /= 10) {
        sum += n % 10;
    }
    return sum;
}

std::uint32_t sector_of(const Le32& msf) {
    return static_cast<std::uint32_t>(msf_to_sector(load_le32(msf)));
}

// Whole seconds from 00:00:00 of a sector, as the FreeDB ID counts them.
std::uint32_t seconds_of(std::uint32_t sector) {
    return (sector + static_cast<std::uint32_t>(CD_PREGAP_SECTORS)) / static_cast<std::uint32_t>(CD_SECTORS_PER_SECOND);
}

} // namespace

std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* bytes, std::uint32_t n) {
    std::uint32_t reg = ~crc;
    for (std::uint32_t i = 0; i < n; ++i) {
        reg = crc_step(reg, bytes[i]);
    }
    return ~reg;
}

// The CRC is affine in the message: for messages of one length, the CRCs
// differ by the bare register run over the bytes that differ, zeros elsewhere.
std::uint32_t crc32_patch(std::uint32_t crc, std::uint64_t total, std::uint64_t offset, const std::uint8_t* old_bytes,
                          const std::uint8_t* new_bytes, std::uint32_t n) {
    std::uint32_t reg = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        reg = crc_step(reg, static_cast<std::uint8_t>(old_bytes[i] ^ new_bytes[i]));
    }
    for (std::uint64_t i = offset + n; i < total; ++i) {
        reg = crc_step(reg, 0);
    }
    return crc ^ reg;
}

AccurateRipSums accuraterip_start(std::uint32_t track_words, bool first_audio_track, bool last_audio_track) {
    AccurateRipSums sums{0, 0, first_audio_track ? kSkippedWords - 1 : 0, track_words};
    if (last_audio_track) {
        sums.end_counted = track_words > kSkippedWords ? track_words - kSkippedWords : 0;
    }
    return sums;
}

void accuraterip_add(AccurateRipSums& sums, std::uint32_t first_word, const std::uint8_t* bytes, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n / 4; ++i) {
        account(sums, first_word + i, word_at(bytes + 4 * i), false);
    }
}

void accuraterip_replace(AccurateRipSums& sums, std::uint32_t first_word, const std::uint8_t* old_bytes,
                         const std::uint8_t* new_bytes, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n / 4; ++i) {
        account(sums, first_word + i, word_at(old_bytes + 4 * i), true);
        account(sums, first_word + i, word_at(new_bytes + 4 * i), false);
    }
}

DiscIds disc_ids(const TrackTable& table, const DiscInfo& disc) {
    DiscIds ids{0, 0, 0, 0};
    const std::uint32_t lead_out = sector_of(disc.lead_out);
    std::uint32_t digits = 0;
    for (std::uint32_t t = first_table_track(disc); t <= disc.last_track; ++t) {
        const std::uint32_t start = sector_of(table[t - 1].start);
        digits += digit_sum(seconds_of(start));
        if (is_audio(table, t)) {
            ++ids.audio_tracks;
            ids.sum += start;
            ids.weighted += (start > 0 ? start : 1) * ids.audio_tracks;
        }
    }
    ids.sum += lead_out;
    ids.weighted += (lead_out > 0 ? lead_out : 1) * (ids.audio_tracks + 1);
    const std::uint32_t first = sector_of(table[first_table_track(disc) - 1].start);
    const std::uint32_t seconds = seconds_of(lead_out) - seconds_of(first);
    const std::uint32_t tracks = disc.last_track - first_table_track(disc) + 1u;
    ids.freedb = (digits % 255) << 24 | seconds << 8 | tracks;
    return ids;
}

bool first_audio_track(const TrackTable& table, const DiscInfo& disc, std::uint32_t t) {
    for (std::uint32_t u = first_table_track(disc); u < t; ++u) {
        if (is_audio(table, u)) {
            return false;
        }
    }
    return is_audio(table, t);
}

bool last_audio_track(const TrackTable& table, const DiscInfo& disc, std::uint32_t t) {
    for (std::uint32_t u = t + 1; u <= disc.last_track; ++u) {
        if (is_audio(table, u)) {
            return false;
        }
    }
    return is_audio(table, t);
}
