// A finished copy judged by the database file, with the search for another
// pressing where it does not match as it is.
#include "audio/track_copy.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

// The words a search may use, one for the process: too large for the stack.
ShiftedTrack shifted;

std::int64_t word_of(std::int32_t sector) {
    return static_cast<std::int64_t>(sector) * CD_SAMPLES_PER_SECTOR;
}

// Reads the disc words [first, end) into `into`, whole or none.
void read_neighbour(TrackCopy& copy, std::int64_t first, std::int64_t end, HeldWords& into) {
    into.first = first;
    into.count = 0;
    if (end <= first) {
        return;
    }
    const auto sector_first = static_cast<std::int32_t>(first / CD_SAMPLES_PER_SECTOR);
    const auto sector_end = static_cast<std::int32_t>((end + CD_SAMPLES_PER_SECTOR - 1) / CD_SAMPLES_PER_SECTOR);
    for (std::int32_t s = sector_first; s < sector_end;) {
        const std::uint16_t n = pass_count(s, sector_end, copy.settings.sectors_per_read);
        if (read_quietly(copy, s, n) < n) {
            return;
        }
        for (std::int64_t w = word_of(s); w < word_of(s + n); ++w) {
            if (w >= first && w < end) {
                into.words[w - first] = load_le32(copy.buffer + (w - word_of(s)) * CD_BYTES_PER_SAMPLE);
            }
        }
        s += n;
    }
    into.count = static_cast<std::uint32_t>(end - first);
}

} // namespace

CopyJudgement judge_copy(TrackCopy& copy, const TrackTable& table, const DiscInfo& disc, const SessionEnds& ends) {
    const AccurateRipDatabase& database = *copy.settings.database;
    const std::uint32_t index = audio_track_index(table, disc, copy.settings.track);
    CopyJudgement judgement{match_track(database, index, copy.figures.sums.v1, copy.figures.sums.v2), {}};
    if (judgement.own.confidence != 0) {
        return judgement;
    }
    // 1. The words the copy holds, and in a whole-disc run those around it.
    const GrabExtent session = session_extent(copy.settings.track, table, ends, disc);
    const std::int64_t track_word = copy.stream.out_first / CD_BYTES_PER_SAMPLE;
    const auto track_words = static_cast<std::uint32_t>((copy.stream.out_end - copy.stream.out_first) / 4);
    shifted.wave_name = copy.name;
    shifted.track_word = track_word;
    shifted.track_words = track_words;
    shifted.readable_first = word_of(session.first_sector);
    shifted.readable_end = word_of(session.end_sector);
    shifted.chunk_first = 0;
    shifted.chunk_count = 0;
    shifted.before = HeldWords{track_word, 0, {}};
    shifted.after = HeldWords{track_word + track_words, 0, {}};
    if (copy.settings.whole_disc) {
        const std::int64_t before = track_word - kPressingSearchWords;
        const std::int64_t after = track_word + track_words + kPressingSearchWords;
        read_neighbour(copy, before > shifted.readable_first ? before : shifted.readable_first, track_word,
                       shifted.before);
        read_neighbour(copy, track_word + track_words, after < shifted.readable_end ? after : shifted.readable_end,
                       shifted.after);
    }
    // 2. The nearest shift a response holds.
    judgement.pressing = find_pressing(shifted, database, index, copy.figures.sums);
    return judgement;
}

void judgement_line(const CopyJudgement& judgement, std::uint32_t track, char (&line)[kJudgementLineMax]) {
    const auto t = static_cast<unsigned>(track);
    if (judgement.own.confidence != 0) {
        std::snprintf(line, sizeof line, "AccurateRip track %u: accurately ripped, confidence %u", t,
                      static_cast<unsigned>(judgement.own.confidence));
        return;
    }
    if (judgement.pressing.found) {
        std::snprintf(line, sizeof line,
                      "AccurateRip track %u: accurately ripped with pressing offset %+d, confidence %u", t,
                      static_cast<int>(judgement.pressing.shift), static_cast<unsigned>(judgement.pressing.confidence));
        return;
    }
    std::snprintf(line, sizeof line, "AccurateRip track %u: no match among %u responses", t,
                  static_cast<unsigned>(judgement.own.responses));
}
