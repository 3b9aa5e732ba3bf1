// The figures that prove a copy: the CRC-32 of its audio bytes, its
// AccurateRip sums, and the disc's AccurateRip and FreeDB IDs. The sums are
// kept as the copy goes and mended in place when a sector is read again.
// In audio/checksums/, which includes nothing else of audio/.
#pragma once

#include "cdrom/cdrom.h"

#include <cstdint>

// CRC-32 of the zlib polynomial (reflected 0xEDB88320, init and final xor
// 0xFFFFFFFF): the CRC of the bytes so far goes in, that of those and the
// next `n` bytes comes out. The CRC of nothing is 0.
std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* bytes, std::uint32_t n);

// The CRC of a message of `total` bytes whose CRC was `crc`, after the `n`
// bytes at `offset` changed from `old_bytes` to `new_bytes`
// (offset + n <= total). Costs n steps and a few more for the length after.
std::uint32_t crc32_patch(std::uint32_t crc, std::uint64_t total, std::uint64_t offset, const std::uint8_t* old_bytes,
                          const std::uint8_t* new_bytes, std::uint32_t n);

// What n bytes do to a CRC register that starts from zero, without the final
// xor: all a patch needs to know of them. A copy keeps this of a sector it
// may replace rather than the sector's bytes.
std::uint32_t crc32_part(const std::uint8_t* bytes, std::uint32_t n);

// crc32_patch of bytes known by their crc32_part alone.
std::uint32_t crc32_patch_parts(std::uint32_t crc, std::uint64_t total, std::uint64_t offset, std::uint32_t n,
                                std::uint32_t old_part, std::uint32_t new_part);

// A track's AccurateRip sums: words [first_counted, end_counted) of the
// track count, word i (a stereo sample, little-endian) times i + 1.
struct AccurateRipSums {
    std::uint32_t v1;
    std::uint32_t v2;
    std::uint32_t first_counted;
    std::uint32_t end_counted;
};

// Zero sums for a track of `track_words` samples: the disc's first audio
// track leaves out its first 2939 words, its last audio track the last 2940.
AccurateRipSums accuraterip_start(std::uint32_t track_words, bool first_audio_track, bool last_audio_track);

// Adds the n bytes (a multiple of 4) that begin at word `first_word` of the
// track; words outside the counted ones are passed over.
void accuraterip_add(AccurateRipSums& sums, std::uint32_t first_word, const std::uint8_t* bytes, std::uint32_t n);

// The same bytes, already added, changed from old to new.
void accuraterip_replace(AccurateRipSums& sums, std::uint32_t first_word, const std::uint8_t* old_bytes,
                         const std::uint8_t* new_bytes, std::uint32_t n);

// What the counted words among n bytes from word `first_word` add to each
// sum: all a replacement needs to know of them.
struct AccurateRipTerms {
    std::uint32_t v1;
    std::uint32_t v2;
};
AccurateRipTerms accuraterip_terms(const AccurateRipSums& sums, std::uint32_t first_word, const std::uint8_t* bytes,
                                   std::uint32_t n);

// The sums after bytes of `old_terms`, already added, became bytes of
// `new_terms` in the same place.
void accuraterip_swap_terms(AccurateRipSums& sums, const AccurateRipTerms& old_terms,
                            const AccurateRipTerms& new_terms);

// The disc's AccurateRip ID (audio tracks, the sum and the weighted sum of
// their starts and the lead-out) and FreeDB ID (over every track), from the
// table of contents; the lead-out is the disc's last.
struct DiscIds {
    std::uint32_t audio_tracks;
    std::uint32_t sum;
    std::uint32_t weighted;
    std::uint32_t freedb;
};
DiscIds disc_ids(const TrackTable& table, const DiscInfo& disc);

// Whether track t is the disc's first / last audio track (control bit 0x40
// clear).
bool first_audio_track(const TrackTable& table, const DiscInfo& disc, std::uint32_t t);
bool last_audio_track(const TrackTable& table, const DiscInfo& disc, std::uint32_t t);
