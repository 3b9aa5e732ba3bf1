// audio/copy_checksums.h
#pragma once
#include "cdrom/cdrom.h"
#include <cstdint>
// CRC-32 of the zlib polynomial (reflected 0xEDB88320, init and final xor 0xFFFFFFFF).
std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* bytes, std::uint32_t n); // crc of nothing is 0
// The CRC of a message of `total` bytes whose CRC was `crc`, after the `n` bytes at `offset` changed from `old_bytes`
// to `new_bytes`.
std::uint32_t crc32_patch(std::uint32_t crc, std::uint64_t total, std::uint64_t offset, const std::uint8_t* old_bytes,
                          const std::uint8_t* new_bytes, std::uint32_t n);
// A track's AccurateRip sums: words [first_counted, end_counted) of the track count.
struct AccurateRipSums {
    std::uint32_t v1;
    std::uint32_t v2;
    std::uint32_t first_counted;
    std::uint32_t end_counted;
};
AccurateRipSums accuraterip_start(std::uint32_t track_words, bool first_audio_track, bool last_audio_track);
// Adds the n bytes (a multiple of 4) that begin at word `first_word` of the track.
void accuraterip_add(AccurateRipSums& sums, std::uint32_t first_word, const std::uint8_t* bytes, std::uint32_t n);
// The same bytes changed from old to new.
void accuraterip_replace(AccurateRipSums& sums, std::uint32_t first_word, const std::uint8_t* old_bytes,
                         const std::uint8_t* new_bytes, std::uint32_t n);
// The disc's AccurateRip ID and FreeDB ID from the table of contents.
struct DiscIds {
    std::uint32_t audio_tracks;
    std::uint32_t sum;
    std::uint32_t weighted;
    std::uint32_t freedb;
};
DiscIds disc_ids(const TrackTable& table, const DiscInfo& disc);
// Whether track t is the disc's first / last audio track (control bit 0x40 clear).
bool first_audio_track(const TrackTable& table, const DiscInfo& disc, std::uint32_t t);
bool last_audio_track(const TrackTable& table, const DiscInfo& disc, std::uint32_t t);
