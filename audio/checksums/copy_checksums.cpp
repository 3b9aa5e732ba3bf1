#include "audio/checksums/copy_checksums.h"

#include "platform/disc_arithmetic.h"
#include "platform/little_endian.h"

#include <array>
#include <cstddef>

namespace {

// The CRC's polynomial, its bits reflected: bit 31 stands for x^0.
constexpr std::uint32_t kCrcPolynomial = 0xEDB88320;

// Table k gives what a byte does to the register when k more bytes follow
// it in the same step: eight bytes a step ("slicing by 8").
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables make_crc_tables() {
    CrcTables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t c = byte;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1) != 0 ? c >> 1 ^ kCrcPolynomial : c >> 1;
        }
        tables[0][byte] = c;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t previous = tables[k - 1][byte];
            tables[k][byte] = previous >> 8 ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr CrcTables kCrcTables = make_crc_tables();

constexpr std::uint32_t crc_byte(std::uint32_t c, std::uint8_t byte) {
    return kCrcTables[0][(c ^ byte) & 0xFF] ^ c >> 8;
}

// a times b modulo the polynomial, both as reflected polynomials.
constexpr std::uint32_t multiply_mod_polynomial(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if ((a & m) != 0) {
            product ^= b;
        }
        b = (b & 1) != 0 ? b >> 1 ^ kCrcPolynomial : b >> 1;
    }
    return product;
}

// Entry k is x^(2^k) modulo the polynomial.
constexpr std::array<std::uint32_t, 32> make_power_table() {
    std::array<std::uint32_t, 32> powers{};
    powers[0] = 1u << 30; // x^1
    for (std::size_t k = 1; k < powers.size(); ++k) {
        powers[k] = multiply_mod_polynomial(powers[k - 1], powers[k - 1]);
    }
    return powers;
}

constexpr std::array<std::uint32_t, 32> kPowersOfX = make_power_table();

// x^(8 * bytes) modulo the polynomial: what `bytes` zero bytes do to a
// register that starts from zero, built from the binary digits of the
// count.
std::uint32_t zero_bytes_operator(std::uint64_t bytes) {
    std::uint32_t power = 1u << 31; // x^0
    for (std::size_t k = 3; bytes != 0; bytes >>= 1, ++k) {
        if ((bytes & 1) != 0) {
            power = multiply_mod_polynomial(kPowersOfX[k % kPowersOfX.size()], power);
        }
    }
    return power;
}

} // namespace

std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* bytes, std::uint32_t n) {
    std::uint32_t c = ~crc;
    for (; n >= 8; n -= 8, bytes += 8) {
        const std::uint32_t low = c ^ load_le32(bytes);
        const std::uint32_t high = load_le32(bytes + 4);
        c = kCrcTables[7][low & 0xFF] ^ kCrcTables[6][low >> 8 & 0xFF] ^ kCrcTables[5][low >> 16 & 0xFF] ^
            kCrcTables[4][low >> 24] ^ kCrcTables[3][high & 0xFF] ^ kCrcTables[2][high >> 8 & 0xFF] ^
            kCrcTables[1][high >> 16 & 0xFF] ^ kCrcTables[0][high >> 24];
    }
    for (; n > 0; --n, ++bytes) {
        c = crc_byte(c, *bytes);
    }
    return ~c;
}

// The CRC is linear: the two messages' CRCs differ by the bare CRC (zero
// start, no final xor) of their difference, which is the xor of the two
// runs' parts. The zeros before the change leave that at zero; the
// total - offset - n zeros after it are one multiplication by a power of x.
std::uint32_t crc32_patch_parts(std::uint32_t crc, std::uint64_t total, std::uint64_t offset, std::uint32_t n,
                                std::uint32_t old_part, std::uint32_t new_part) {
    const std::uint64_t after = total - offset - n;
    return crc ^ multiply_mod_polynomial(zero_bytes_operator(after), old_part ^ new_part);
}

// The register from zero is the CRC from a start of all ones, whose final
// xor is undone.
std::uint32_t crc32_part(const std::uint8_t* bytes, std::uint32_t n) {
    return ~crc32_update(0xFFFFFFFFu, bytes, n);
}

std::uint32_t crc32_patch(std::uint32_t crc, std::uint64_t total, std::uint64_t offset, const std::uint8_t* old_bytes,
                          const std::uint8_t* new_bytes, std::uint32_t n) {
    return crc32_patch_parts(crc, total, offset, n, crc32_part(old_bytes, n), crc32_part(new_bytes, n));
}

namespace {

// The words that the disc's first audio track leaves out at its start (five
// sectors less one sample) and its last audio track at its end (five
// sectors).
constexpr std::uint32_t kSkippedFirstWords = 5 * CD_SAMPLES_PER_SECTOR - 1;
constexpr std::uint32_t kSkippedLastWords = 5 * CD_SAMPLES_PER_SECTOR;

// What word i adds: v1 the product's low half, v2 both halves.
struct WordTerms {
    std::uint32_t v1;
    std::uint32_t v2;
};

WordTerms word_terms(std::uint32_t word, std::uint32_t i) {
    const std::uint64_t product = static_cast<std::uint64_t>(word) * (static_cast<std::uint64_t>(i) + 1);
    const auto low = static_cast<std::uint32_t>(product);
    const auto high = static_cast<std::uint32_t>(product >> 32);
    return {low, low + high};
}

// The counted words among the n bytes' words from first_word on.
struct WordRange {
    std::uint32_t begin;
    std::uint32_t end;
};

WordRange counted_words(const AccurateRipSums& sums, std::uint32_t first_word, std::uint32_t n) {
    const std::uint64_t end = static_cast<std::uint64_t>(first_word) + n / CD_BYTES_PER_SAMPLE;
    WordRange range{first_word, end < sums.end_counted ? static_cast<std::uint32_t>(end) : sums.end_counted};
    if (range.begin < sums.first_counted) {
        range.begin = sums.first_counted;
    }
    if (range.end < range.begin) {
        range.end = range.begin;
    }
    return range;
}

} // namespace

AccurateRipSums accuraterip_start(std::uint32_t track_words, bool first_audio_track, bool last_audio_track) {
    AccurateRipSums sums{0, 0, 0, track_words};
    if (first_audio_track) {
        sums.first_counted = track_words < kSkippedFirstWords ? track_words : kSkippedFirstWords;
    }
    if (last_audio_track) {
        sums.end_counted = track_words < kSkippedLastWords ? 0 : track_words - kSkippedLastWords;
    }
    if (sums.end_counted < sums.first_counted) {
        sums.end_counted = sums.first_counted;
    }
    return sums;
}

AccurateRipTerms accuraterip_terms(const AccurateRipSums& sums, std::uint32_t first_word, const std::uint8_t* bytes,
                                   std::uint32_t n) {
    const WordRange range = counted_words(sums, first_word, n);
    AccurateRipTerms terms{0, 0};
    for (std::uint32_t i = range.begin; i < range.end; ++i) {
        const WordTerms word = word_terms(load_le32(bytes + (i - first_word) * CD_BYTES_PER_SAMPLE), i);
        terms.v1 += word.v1;
        terms.v2 += word.v2;
    }
    return terms;
}

void accuraterip_add(AccurateRipSums& sums, std::uint32_t first_word, const std::uint8_t* bytes, std::uint32_t n) {
    const AccurateRipTerms terms = accuraterip_terms(sums, first_word, bytes, n);
    sums.v1 += terms.v1;
    sums.v2 += terms.v2;
}

// Sums modulo 2^32: taking out the old words' terms is subtracting them.
void accuraterip_swap_terms(AccurateRipSums& sums, const AccurateRipTerms& old_terms,
                            const AccurateRipTerms& new_terms) {
    sums.v1 += new_terms.v1 - old_terms.v1;
    sums.v2 += new_terms.v2 - old_terms.v2;
}

void accuraterip_replace(AccurateRipSums& sums, std::uint32_t first_word, const std::uint8_t* old_bytes,
                         const std::uint8_t* new_bytes, std::uint32_t n) {
    accuraterip_swap_terms(sums, accuraterip_terms(sums, first_word, old_bytes, n),
                           accuraterip_terms(sums, first_word, new_bytes, n));
}

namespace {

bool audio_track(const TrackTable& table, std::uint32_t t) {
    return track_on_disc(table, t) && (table[t - 1].control & TRACK_CONTROL_DATA) == 0;
}

std::int32_t track_start(const TrackTable& table, std::uint32_t t) {
    return msf_to_sector(load_le32(table[t - 1].start));
}

// The FreeDB sum of a track: the decimal digits of its start in whole
// seconds from 00:00:00.
std::uint32_t digit_sum(std::uint32_t seconds) {
    std::uint32_t sum = 0;
    for (; seconds != 0; seconds /= 10) {
        sum += seconds % 10;
    }
    return sum;
}

std::uint32_t seconds_from_disc_start(std::int32_t sector) {
    return static_cast<std::uint32_t>((sector + CD_PREGAP_SECTORS) / CD_SECTORS_PER_SECOND);
}

std::uint32_t at_least_one(std::int32_t sector) {
    return sector < 1 ? 1 : static_cast<std::uint32_t>(sector);
}

} // namespace

DiscIds disc_ids(const TrackTable& table, const DiscInfo& disc) {
    const std::int32_t lead_out = msf_to_sector(load_le32(disc.lead_out));
    const std::uint32_t first = first_table_track(disc);
    DiscIds ids{0, 0, 0, 0};
    std::uint32_t freedb_sum = 0;
    std::uint32_t tracks = 0;
    for (std::uint32_t t = first; t <= disc.last_track; t = next_track(table, disc, t)) {
        ++tracks;
        const std::int32_t start = track_start(table, t);
        freedb_sum += digit_sum(seconds_from_disc_start(start));
        if (!audio_track(table, t)) {
            continue;
        }
        ++ids.audio_tracks;
        ids.sum += static_cast<std::uint32_t>(start);
        ids.weighted += at_least_one(start) * ids.audio_tracks;
    }
    ids.sum += static_cast<std::uint32_t>(lead_out);
    ids.weighted += at_least_one(lead_out) * (ids.audio_tracks + 1);

    // 1. The digit sums, 2. the seconds from the first track to the
    // lead-out, 3. the number of tracks on the disc.
    const std::uint32_t length = seconds_from_disc_start(lead_out) - seconds_from_disc_start(track_start(table, first));
    ids.freedb = (freedb_sum % 255) << 24 | length << 8 | tracks;
    return ids;
}

bool first_audio_track(const TrackTable& table, const DiscInfo& disc, std::uint32_t t) {
    if (!audio_track(table, t)) {
        return false;
    }
    for (std::uint32_t before = first_table_track(disc); before < t; ++before) {
        if (audio_track(table, before)) {
            return false;
        }
    }
    return true;
}

bool last_audio_track(const TrackTable& table, const DiscInfo& disc, std::uint32_t t) {
    if (!audio_track(table, t)) {
        return false;
    }
    for (std::uint32_t after = t + 1; after <= disc.last_track; ++after) {
        if (audio_track(table, after)) {
            return false;
        }
    }
    return true;
}
