// The search for another pressing of the disc: the copy of a track that no
// response holds, shifted by up to ten sectors of samples either way, judged
// again wherever the frame-450 checksum of a response points.
#pragma once

#include "audio/accuraterip/accuraterip_database.h"
#include "audio/checksums/copy_checksums.h"

#include <cstdint>

// Ten sectors of samples: the farthest a pressing is looked for.
constexpr std::int32_t kPressingSearchWords = 5880;

// Disc words (stereo samples, from sector 0) held in memory.
struct HeldWords {
    std::int64_t first;
    std::uint32_t count;
    std::uint32_t words[kPressingSearchWords];
};

// The words a search may use: the written WAV's, read back from the file,
// and those around it that the run read from the disc.
struct ShiftedTrack {
    const char* wave_name;
    std::int64_t track_word; // the disc word of the WAV's first sample
    std::uint32_t track_words;
    std::int64_t readable_first; // the disc words the drive can read, of the track's session
    std::int64_t readable_end;
    HeldWords before; // words before the track's, up to track_word
    HeldWords after;  // words from track_word + track_words on
    std::int64_t chunk_first;
    std::uint32_t chunk_count;
    std::uint8_t chunk[64 * 1024];
};

// The frame-450 checksum of the `words` from disc word `first`: word k
// (k from 0 to 587) times k + 1, modulo 2^32. False where a word is not held.
bool frame_450_sum(ShiftedTrack& track, std::int64_t first, std::uint32_t& sum);

// What the search found: the shift (the track's word i taken from the
// copy's word i + shift) and the confidence of the responses that match.
struct PressingMatch {
    bool found;
    std::int32_t shift;
    std::uint32_t confidence;
};

// Looks at the shifts nearest 0 first, up to kPressingSearchWords either
// way; a shift counts only where every word it takes was read. `sums`
// gives the track's counted words.
PressingMatch find_pressing(ShiftedTrack& track, const AccurateRipDatabase& database, std::uint32_t index,
                            const AccurateRipSums& sums);
