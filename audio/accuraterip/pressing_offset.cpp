#include "audio/accuraterip/pressing_offset.h"

#include "platform/platform.h"

namespace {

constexpr std::int64_t kFrame450Word = 450 * CD_SAMPLES_PER_SECTOR;
constexpr std::uint32_t kChunkWords = sizeof(ShiftedTrack::chunk) / CD_BYTES_PER_SAMPLE;

bool held(const HeldWords& words, std::int64_t word) {
    return word >= words.first && word < words.first + words.count;
}

// Reads the WAV's words around `word` (the track's) into the chunk, so that
// the shifts either way of one place are served by one read.
bool load_chunk(ShiftedTrack& track, std::int64_t word) {
    std::int64_t first = word - kChunkWords / 2;
    if (first < track.track_word) {
        first = track.track_word;
    }
    const std::int64_t left = track.track_word + track.track_words - first;
    const auto words = static_cast<std::uint32_t>(left < kChunkWords ? left : kChunkWords);
    std::uint32_t got = 0;
    const std::uint64_t at = WAVE_HEADER_BYTES + static_cast<std::uint64_t>(first - track.track_word) * 4;
    if (read_file_part(track.wave_name, at, track.chunk, words * CD_BYTES_PER_SAMPLE, &got) != NO_ERROR) {
        return false;
    }
    track.chunk_first = first;
    track.chunk_count = got / CD_BYTES_PER_SAMPLE;
    return word < track.chunk_first + track.chunk_count;
}

// Disc word `word` where the run holds it.
bool word_at(ShiftedTrack& track, std::int64_t word, std::uint32_t& value) {
    if (word < track.readable_first || word >= track.readable_end) {
        return false; // silence in the WAV, not read
    }
    if (held(track.before, word)) {
        value = track.before.words[word - track.before.first];
        return true;
    }
    if (held(track.after, word)) {
        value = track.after.words[word - track.after.first];
        return true;
    }
    if (word < track.track_word || word >= track.track_word + track.track_words) {
        return false;
    }
    if (word < track.chunk_first || word >= track.chunk_first + track.chunk_count) {
        if (!load_chunk(track, word)) {
            return false;
        }
    }
    value = load_le32(track.chunk + (word - track.chunk_first) * CD_BYTES_PER_SAMPLE);
    return true;
}

// The track's sums with word i taken from the copy's word i + shift; false
// where one of the counted words was not read.
bool shifted_sums(ShiftedTrack& track, std::int32_t shift, AccurateRipSums& sums) {
    constexpr std::uint32_t kBlock = 256;
    std::uint8_t bytes[kBlock * CD_BYTES_PER_SAMPLE];
    for (std::uint32_t i = sums.first_counted; i < sums.end_counted;) {
        const std::uint32_t n = sums.end_counted - i < kBlock ? sums.end_counted - i : kBlock;
        for (std::uint32_t k = 0; k < n; ++k) {
            std::uint32_t word = 0;
            if (!word_at(track, track.track_word + shift + i + k, word)) {
                return false;
            }
            store_le32(bytes + k * CD_BYTES_PER_SAMPLE, word);
        }
        accuraterip_add(sums, i, bytes, n * CD_BYTES_PER_SAMPLE);
        i += n;
    }
    return true;
}

} // namespace

bool frame_450_sum(ShiftedTrack& track, std::int64_t first, std::uint32_t& sum) {
    sum = 0;
    for (std::uint32_t k = 0; k < CD_SAMPLES_PER_SECTOR; ++k) {
        std::uint32_t word = 0;
        if (!word_at(track, first + k, word)) {
            return false;
        }
        sum += word * (k + 1);
    }
    return true;
}

PressingMatch find_pressing(ShiftedTrack& track, const AccurateRipDatabase& database, std::uint32_t index,
                            const AccurateRipSums& sums) {
    // +1, -1, +2, -2, ...: the nearest shift that matches is told.
    for (std::int32_t step = 1; step <= 2 * kPressingSearchWords; ++step) {
        const std::int32_t shift = step % 2 == 1 ? (step + 1) / 2 : -(step / 2);
        // 1. A candidate: a response gives frame 450 of the shifted track.
        std::uint32_t frame = 0;
        if (!frame_450_sum(track, track.track_word + shift + kFrame450Word, frame) ||
            !holds_frame_450(database, index, frame)) {
            continue;
        }
        // 2. The whole shifted track's sums against the responses.
        AccurateRipSums shifted{0, 0, sums.first_counted, sums.end_counted};
        if (!shifted_sums(track, shift, shifted)) {
            continue;
        }
        const TrackMatch match = match_track(database, index, shifted.v1, shifted.v2);
        if (match.confidence != 0) {
            return PressingMatch{true, shift, match.confidence};
        }
    }
    return PressingMatch{false, 0, 0};
}
