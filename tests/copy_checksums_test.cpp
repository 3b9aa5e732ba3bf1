// The figures of a verified copy, each against an outside source: zlib's
// crc32 for the CRC, whipper's accuraterip-checksum on WAV files written
// here for the AccurateRip sums, published disc IDs and a hand computation
// for the disc IDs.
#include "audio/audio.h"
#include "audio/checksums/copy_checksums.h"
#include "platform/disc_arithmetic.h"
#include "tests/disc_by_lba.h"
#include "tests/posix/child_process.h"
#include "tests/posix/system.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

const std::uint8_t* bytes_of(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

std::vector<std::uint8_t> random_bytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

std::uint32_t zlib_crc(const std::vector<std::uint8_t>& bytes) {
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST(Crc32, KnownValues) {
    struct Case {
        const char* text;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        EXPECT_EQ(crc32_update(0, bytes_of(text), static_cast<std::uint32_t>(text.size())), c.crc) << text;
    }
}

// Every length around the eight-byte steps, from every alignment, taken in
// one piece and in two: the running CRC must be the whole message's.
TEST(Crc32, MatchesZlibInPieces) {
    const std::vector<std::uint8_t> bytes = random_bytes(200, 1);
    for (std::size_t start = 0; start < 8; ++start) {
        for (std::size_t length = 0; start + length <= 120; ++length) {
            const std::vector<std::uint8_t> message(bytes.begin() + static_cast<long>(start),
                                                    bytes.begin() + static_cast<long>(start + length));
            const std::uint32_t whole = zlib_crc(message);
            ASSERT_EQ(crc32_update(0, message.data(), static_cast<std::uint32_t>(length)), whole)
                << "start " << start << " length " << length;
            const std::size_t split = length / 3;
            const std::uint32_t first = crc32_update(0, message.data(), static_cast<std::uint32_t>(split));
            ASSERT_EQ(crc32_update(first, message.data() + split, static_cast<std::uint32_t>(length - split)), whole)
                << "start " << start << " length " << length << " split " << split;
        }
    }
}

TEST(Crc32, MatchesZlibOnATrack) {
    const std::vector<std::uint8_t> track = random_bytes(300 * CDROM_RAW_SECTOR_BYTES, 2);
    std::uint32_t crc = 0;
    for (std::size_t at = 0; at < track.size(); at += 27 * CDROM_RAW_SECTOR_BYTES) {
        const std::size_t n = std::min<std::size_t>(27 * CDROM_RAW_SECTOR_BYTES, track.size() - at);
        crc = crc32_update(crc, track.data() + at, static_cast<std::uint32_t>(n));
    }
    EXPECT_EQ(crc, zlib_crc(track));
}

// A patch of every length at the start, in the middle and at the end of the
// message must give the CRC that zlib computes over the changed message.
TEST(Crc32Patch, MatchesTheChangedMessage) {
    const std::vector<std::uint8_t> original = random_bytes(3 * CDROM_RAW_SECTOR_BYTES, 3);
    const std::vector<std::uint8_t> replacement = random_bytes(original.size(), 4);
    const std::uint32_t crc = zlib_crc(original);
    for (std::size_t n = 0; n <= 600; ++n) {
        const std::size_t offsets[] = {0, original.size() / 2 - n / 2, original.size() - n};
        for (const std::size_t offset : offsets) {
            std::vector<std::uint8_t> changed = original;
            std::memcpy(changed.data() + offset, replacement.data() + offset, n);
            ASSERT_EQ(crc32_patch(crc, original.size(), offset, original.data() + offset, replacement.data() + offset,
                                  static_cast<std::uint32_t>(n)),
                      zlib_crc(changed))
                << "offset " << offset << " length " << n;
        }
    }
}

// A sector mended early in a long copy: the bytes after it are many, with
// every binary digit of their count in use across the cases.
TEST(Crc32Patch, MatchesFarFromTheEnd) {
    const std::vector<std::uint8_t> original = random_bytes(6'000'001, 5);
    const std::vector<std::uint8_t> sector = random_bytes(CDROM_RAW_SECTOR_BYTES, 6);
    const std::uint32_t crc = zlib_crc(original);
    const std::size_t offsets[] = {0, 1, 4'194'303, original.size() - CDROM_RAW_SECTOR_BYTES - 1};
    for (const std::size_t offset : offsets) {
        std::vector<std::uint8_t> changed = original;
        std::memcpy(changed.data() + offset, sector.data(), sector.size());
        EXPECT_EQ(
            crc32_patch(crc, original.size(), offset, original.data() + offset, sector.data(), CDROM_RAW_SECTOR_BYTES),
            zlib_crc(changed))
            << "offset " << offset;
    }
}

// A sector's part is what zlib's CRC of it is from a register of zero
// (zlib's start of 0xFFFFFFFF undone) without its final xor; the parts of the
// old and the new bytes patch the CRC as the bytes themselves do.
TEST(Crc32Patch, ThePartsOfTheBytesStandForThem) {
    const std::vector<std::uint8_t> original = random_bytes(3 * CDROM_RAW_SECTOR_BYTES, 11);
    const std::vector<std::uint8_t> sector = random_bytes(CDROM_RAW_SECTOR_BYTES, 12);
    const std::uint32_t crc = zlib_crc(original);
    for (const std::size_t offset : {std::size_t{0}, std::size_t{1000}, original.size() - CDROM_RAW_SECTOR_BYTES}) {
        const std::uint8_t* old_bytes = original.data() + offset;
        const std::uint32_t old_part = crc32_part(old_bytes, CDROM_RAW_SECTOR_BYTES);
        EXPECT_EQ(old_part, ~static_cast<std::uint32_t>(crc32(0xFFFFFFFFu, old_bytes, CDROM_RAW_SECTOR_BYTES)));
        std::vector<std::uint8_t> changed = original;
        std::memcpy(changed.data() + offset, sector.data(), sector.size());
        EXPECT_EQ(crc32_patch_parts(crc, original.size(), offset, CDROM_RAW_SECTOR_BYTES, old_part,
                                    crc32_part(sector.data(), CDROM_RAW_SECTOR_BYTES)),
                  zlib_crc(changed))
            << "offset " << offset;
    }
}

// Past what a disc holds: the shift over the bytes after the change, for
// counts whose high binary digits are set, against zlib's crc32_combine
// (which shifts a CRC past that many zero bytes) of the same change with
// nothing after it.
TEST(Crc32Patch, MatchesZlibCombineForHugeCounts) {
    const std::vector<std::uint8_t> zeros(CDROM_RAW_SECTOR_BYTES, 0);
    const std::vector<std::uint8_t> sector = random_bytes(CDROM_RAW_SECTOR_BYTES, 10);
    const std::uint32_t change = crc32_patch(0, sector.size(), 0, zeros.data(), sector.data(), CDROM_RAW_SECTOR_BYTES);
    const std::uint64_t afters[] = {(1ull << 32) + 5, (1ull << 40) + 12345, (1ull << 62) + (1ull << 35) + 7};
    for (const std::uint64_t after : afters) {
        const auto expected = static_cast<std::uint32_t>(crc32_combine(change, 0, static_cast<z_off_t>(after)));
        EXPECT_EQ(crc32_patch(0, sector.size() + after, 0, zeros.data(), sector.data(), CDROM_RAW_SECTOR_BYTES),
                  expected)
            << after << " bytes after";
    }
}

constexpr const char* kAccurateRipChecksum = "/usr/bin/accuraterip-checksum";

// The track's bytes as a WAV file in `directory`.
std::string write_track_wave(const std::string& directory, const std::vector<std::uint8_t>& track) {
    WaveHeader header{};
    prepare_wave_header(header);
    store_le32(header.data_size, static_cast<std::uint32_t>(track.size()));
    store_le32(header.riff_size, static_cast<std::uint32_t>(track.size() + 36));
    std::string file(reinterpret_cast<const char*>(&header), sizeof header);
    file.append(reinterpret_cast<const char*>(track.data()), track.size());
    const std::string path = directory + "/track.wav";
    write_file(path, file);
    return path;
}

// The tool's sum of the WAV file as track `track` of `tracks`.
std::uint32_t tool_sum(const std::string& path, const char* version, std::uint32_t track, std::uint32_t tracks) {
    const ChildResult result =
        run_program({kAccurateRipChecksum, version, path, std::to_string(track), std::to_string(tracks)}, "/");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return static_cast<std::uint32_t>(std::stoul(result.out, nullptr, 16));
}

// The sums of the track as a copy makes them: 27 sectors a piece, the last
// piece shorter.
AccurateRipSums copy_sums(const std::vector<std::uint8_t>& track, bool first, bool last) {
    const auto words = static_cast<std::uint32_t>(track.size() / CD_BYTES_PER_SAMPLE);
    AccurateRipSums sums = accuraterip_start(words, first, last);
    const std::size_t piece = 27 * CDROM_RAW_SECTOR_BYTES;
    for (std::size_t at = 0; at < track.size(); at += piece) {
        const std::size_t n = std::min(piece, track.size() - at);
        accuraterip_add(sums, static_cast<std::uint32_t>(at / CD_BYTES_PER_SAMPLE), track.data() + at,
                        static_cast<std::uint32_t>(n));
    }
    return sums;
}

struct TrackCase {
    std::uint32_t track;
    std::uint32_t tracks;
    std::uint32_t sectors;
};

// Random words, so that each word counted or passed over at either end and
// the high half of each v2 product change the sums. The tool knows a
// track's place from its number: track 1 is the first, track `tracks` the
// last.
const TrackCase kTrackCases[] = {
    {1, 3, 40}, // first: the first 2939 words left out
    {2, 3, 40}, // middle: every word
    {3, 3, 40}, // last: the last 2940 words left out
    {1, 1, 40}, // the only track, first and last
    {2, 3, 1},  // a one-sector track in the middle
    {1, 1, 11}, // first and last, 6468 words: 589 counted
};

TEST(AccurateRipSums, MatchTheTool) {
    if (!tool_installed(kAccurateRipChecksum)) {
        GTEST_SKIP() << "accuraterip-checksum (Debian whipper) is not installed; scripts/install-deps installs it";
    }
    const std::string directory = make_temp_directory();
    for (const TrackCase& c : kTrackCases) {
        const std::vector<std::uint8_t> track = random_bytes(c.sectors * CDROM_RAW_SECTOR_BYTES, 7 + c.sectors);
        const std::string path = write_track_wave(directory, track);
        const AccurateRipSums sums = copy_sums(track, c.track == 1, c.track == c.tracks);
        EXPECT_EQ(sums.v1, tool_sum(path, "--accuraterip-v1", c.track, c.tracks))
            << "track " << c.track << " of " << c.tracks << ", " << c.sectors << " sectors";
        EXPECT_EQ(sums.v2, tool_sum(path, "--accuraterip-v2", c.track, c.tracks))
            << "track " << c.track << " of " << c.tracks << ", " << c.sectors << " sectors";
    }
    std::filesystem::remove_all(directory);
}

TEST(AccurateRipSums, CountedWords) {
    struct Case {
        std::uint32_t words;
        bool first;
        bool last;
        std::uint32_t first_counted;
        std::uint32_t end_counted;
    };
    const Case cases[] = {
        {23520, false, false, 0, 23520},  {23520, true, false, 2939, 23520}, {23520, false, true, 0, 20580},
        {23520, true, true, 2939, 20580}, {5880, true, true, 2939, 2940},    {5879, true, true, 2939, 2939},
        {588, true, true, 588, 588},      {588, false, true, 0, 0},          {0, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        const AccurateRipSums sums = accuraterip_start(c.words, c.first, c.last);
        EXPECT_EQ(sums.v1, 0u);
        EXPECT_EQ(sums.v2, 0u);
        EXPECT_EQ(sums.first_counted, c.first_counted) << c.words << " words " << c.first << c.last;
        EXPECT_EQ(sums.end_counted, c.end_counted) << c.words << " words " << c.first << c.last;
    }
}

// A sector read again and changed: the sums mended in place must be those
// of a copy that read the new bytes in the first place, wherever the sector
// lies, in the counted words, across their edges or outside them.
TEST(AccurateRipSums, ReplaceMatchesRecomputation) {
    const std::uint32_t sectors = 20;
    const std::vector<std::uint8_t> original = random_bytes(sectors * CDROM_RAW_SECTOR_BYTES, 8);
    const std::vector<std::uint8_t> reread = random_bytes(original.size(), 9);
    const std::uint32_t words = sectors * CD_SAMPLES_PER_SECTOR;
    // Word offsets: the first sector, one across the start's edge (2939),
    // one in the middle, one across the end's edge (words - 2940), the last.
    const std::uint32_t firsts[] = {0, 2939 - 100, 5000, words - 2940 - 100, words - CD_SAMPLES_PER_SECTOR};
    for (const bool first : {false, true}) {
        for (const bool last : {false, true}) {
            for (const std::uint32_t first_word : firsts) {
                const std::size_t at = first_word * CD_BYTES_PER_SAMPLE;
                std::vector<std::uint8_t> changed = original;
                std::memcpy(changed.data() + at, reread.data() + at, CDROM_RAW_SECTOR_BYTES);
                AccurateRipSums sums = copy_sums(original, first, last);
                accuraterip_replace(sums, first_word, original.data() + at, reread.data() + at, CDROM_RAW_SECTOR_BYTES);
                const AccurateRipSums expected = copy_sums(changed, first, last);
                EXPECT_EQ(sums.v1, expected.v1) << first << last << " word " << first_word;
                EXPECT_EQ(sums.v2, expected.v2) << first << last << " word " << first_word;
            }
        }
    }
}

// Two words at 10 and 11 of a track counted whole: 2 * 11 = 22 adds 22 to
// both sums; 0xFFFFFFFF * 12 = 0xB_FFFFFFF4 adds 0xFFFFFFF4 to v1 and that
// and 0xB to v2. Modulo 2^32: v1 = 22 - 12 = 10, v2 = 22 - 12 + 11 = 21.
TEST(AccurateRipSums, TermsOfTwoWordsByHand) {
    const std::uint8_t bytes[8] = {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const AccurateRipSums sums = accuraterip_start(100, false, false);
    const AccurateRipTerms terms = accuraterip_terms(sums, 10, bytes, 8);
    EXPECT_EQ(terms.v1, 10u);
    EXPECT_EQ(terms.v2, 21u);
    // Words the first audio track leaves out add nothing.
    EXPECT_EQ(accuraterip_terms(accuraterip_start(5000, true, false), 10, bytes, 8).v2, 0u);
}

// A sector's terms taken out and another's put in: the sums of a copy that
// read the other in the first place.
TEST(AccurateRipSums, SwappedTermsMatchRecomputation) {
    const std::vector<std::uint8_t> original = random_bytes(20 * CDROM_RAW_SECTOR_BYTES, 13);
    const std::vector<std::uint8_t> sector = random_bytes(CDROM_RAW_SECTOR_BYTES, 14);
    const std::uint32_t first_word = 7 * CD_SAMPLES_PER_SECTOR;
    const std::size_t at = first_word * CD_BYTES_PER_SAMPLE;
    std::vector<std::uint8_t> changed = original;
    std::memcpy(changed.data() + at, sector.data(), sector.size());
    AccurateRipSums sums = copy_sums(original, true, true);
    accuraterip_swap_terms(sums, accuraterip_terms(sums, first_word, original.data() + at, CDROM_RAW_SECTOR_BYTES),
                           accuraterip_terms(sums, first_word, sector.data(), CDROM_RAW_SECTOR_BYTES));
    const AccurateRipSums expected = copy_sums(changed, true, true);
    EXPECT_EQ(sums.v1, expected.v1);
    EXPECT_EQ(sums.v2, expected.v2);
}

struct DiscCase {
    const char* name;
    std::vector<std::uint32_t> lbas;
    std::vector<std::uint32_t> data_tracks;
    std::uint32_t lead_out_lba;
    const char* id;
    std::uint32_t first_audio;
    std::uint32_t last_audio;
};

const DiscCase kDiscCases[] = {
    // An Enhanced CD: ten audio tracks, then after the audio session's
    // lead-out (LBA 270335) a data track; its published ID.
    {"enhanced",
     {150, 12767, 40487, 63225, 93410, 118115, 151865, 184340, 215260, 247455, 281735},
     {11},
     333801,
     "010-00164419-00b9f6e2-9e11600b",
     1,
     10},
    // A mixed-mode CD: the data track first, 28 audio tracks after it; its
    // published ID.
    {"mixed mode",
     {150,    66728,  76502,  85963,  93760,  104048, 116066, 124743, 134206, 142916,
      151852, 160720, 169425, 178731, 188459, 196711, 206354, 214845, 223686, 225746,
      226384, 232668, 239447, 239931, 244989, 254264, 260066, 261222, 261674},
     {1},
     261976,
     "028-00517a54-05a845d2-af0da31d",
     2,
     29},
    // Three audio tracks at sectors 0, 15000, 32000, the lead-out at 50000,
    // by hand: sum 0 + 15000 + 32000 + 50000 = 97000 = 0x17ae8; weighted
    // 1*1 + 15000*2 + 32000*3 + 50000*4 = 326001 = 0x4f971; FreeDB seconds
    // 150/75 = 2, 15150/75 = 202, 32150/75 = 428, digit sums 2 + 4 + 14 =
    // 20 = 0x14, length 50150/75 - 2 = 666 = 0x29a, 3 tracks: 0x14029a03.
    {"audio", {150, 15150, 32150}, {}, 50150, "003-00017ae8-0004f971-14029a03", 1, 3},
};

TEST(DiscIds, MatchPublishedAndHandComputed) {
    for (const DiscCase& c : kDiscCases) {
        LbaDisc disc = disc_of_lbas(c.lbas, c.data_tracks, c.lead_out_lba);
        const TrackTable table = disc.table.data();
        EXPECT_EQ(id_text(disc_ids(table, disc.info)), c.id) << c.name;
    }
}

TEST(DiscIds, FirstAndLastAudioTracks) {
    for (const DiscCase& c : kDiscCases) {
        LbaDisc disc = disc_of_lbas(c.lbas, c.data_tracks, c.lead_out_lba);
        const TrackTable table = disc.table.data();
        for (std::uint32_t t = 1; t <= c.lbas.size(); ++t) {
            EXPECT_EQ(first_audio_track(table, disc.info, t), t == c.first_audio) << c.name << " track " << t;
            EXPECT_EQ(last_audio_track(table, disc.info, t), t == c.last_audio) << c.name << " track " << t;
        }
    }
}

} // namespace
