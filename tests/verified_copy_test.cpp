#include "tests/copy_test_support.h"
#include "tests/pattern_bytes.h"
#include "tests/wave_check.h"

#include <zlib.h>

namespace {

// The progress lines of one pass over track 2 from `first` in reads of 27
// up to `until`, each ended by the carriage return that the next overwrites.
std::string pass_lines(const char* label, long first, long until) {
    constexpr long end = 555;
    std::string text;
    for (long at = first; at < until; at += 27) {
        char line[128];
        const long left = end - at;
        std::snprintf(line, sizeof line, "%s track 2, sector %7ld, %7ld sectors left, Time left %02ld:%02ld \r", label,
                      at, left, left / 75 / 60, left / 75 % 60);
        text += line;
    }
    return text;
}

// Track 2 of the example disc, sectors 225 to 555, the disc's last audio
// track of two. Its figures come from zlib's crc32 and from
// `accuraterip-checksum --accuraterip-v1/-v2 Track2.wav 2 2` on a WAV of
// the pattern written by another program. The disc: audio tracks at 0 and
// 225, data at 555, lead-out 750: 2 tracks; 0 + 225 + 750 = 975 = 0x3cf;
// 1*1 + 225*2 + 750*3 = 2701 = 0xa8d; FreeDB: seconds 2, 5, 9 give digit
// sum 16 = 0x10, 12 - 2 = 10 = 0x0a seconds, 3 tracks.
const std::string kTrack2Figures = "CRC32 E549576C\n"
                                   "AccurateRip v1 73BFC25C, v2 73DBA575\n"
                                   "AccurateRip disc 002-000003cf-00000a8d-10000a03\n";
const std::string kTrack2End = "\rVerifying track 2, sector     555,       0 sectors left, Time left 00:00 "
                               "\n\nThruput 1515.94 KB / Second\n";

std::uint32_t zlib_crc(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The pattern of track 2 with sector `sector` as the fake's wrong reading.
std::string track2_with(std::int32_t sector, std::uint32_t reading, bool same_each_time) {
    std::string data = pattern_bytes(225, 330);
    fake_bad_bytes(reinterpret_cast<std::uint8_t*>(data.data()) +
                       static_cast<std::size_t>(sector - 225) * CDROM_RAW_SECTOR_BYTES,
                   sector, reading, same_each_time);
    return data;
}

// A drive that tells a cache of 100 sectors: track 2's 330 sectors push
// each other out of it between the passes.
void tell_small_cache(std::uint8_t flags = 0) {
    fake_caps(100 * CDROM_RAW_SECTOR_BYTES, flags);
}

int beeps() {
    int n = 0;
    for (std::uint32_t i = 0; i < call_log().count; ++i) {
        n += call_log().calls[i].kind == CallKind::beep;
    }
    return n;
}

TEST_F(CopyTest, AVerifiedCopyReadsEachSectorTwiceAndPrintsItsFigures) {
    tell_small_cache();
    const ChildResult result = grab({"g", "2", "v"});
    EXPECT_EQ(result.out, kBanner + pass_lines("Reading", 225, 555) + pass_lines("Verifying", 225, 555) + kTrack2End +
                              kTrack2Figures);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 330)), "");
    const std::map<std::int32_t, int> counts = reads_per_sector(sector_reads_made());
    for (std::int32_t s = 225; s < 555; ++s) {
        EXPECT_EQ(counts.count(s) == 1 ? counts.at(s) : 0, 2) << "sector " << s;
    }
    EXPECT_EQ(beeps(), 1);
    const std::vector<RecordedCall> requests = requests_made();
    int caps = 0;
    for (const RecordedCall& call : requests) {
        caps += call.category == IOCTL_CDROMDISK && call.function == CDROMDISK_GETREADCAPS;
    }
    EXPECT_EQ(caps, 1);
}

TEST_F(CopyTest, ADiscImageIsReadOnce) {
    fake_caps(0, READ_CAPS_STABLE);
    const ChildResult result = grab({"g", "2", "v"});
    EXPECT_EQ(result.out.substr(result.out.find("\n\nThruput")), "\n\nThruput 1515.94 KB / Second\n" + kTrack2Figures);
    EXPECT_EQ(sector_reads_made().size(), 13u);
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 330)), "");
}

TEST_F(CopyTest, TheFiguresOfTheFirstAudioTrackLeaveItsStartOut) {
    // `accuraterip-checksum Track1.wav 1 2` of the pattern of sectors 0 to 225.
    fake_caps(0, READ_CAPS_STABLE);
    const ChildResult result = grab({"g", "1", "v"});
    EXPECT_EQ(result.out.substr(result.out.find("CRC32")), "CRC32 1A21A9E3\n"
                                                           "AccurateRip v1 E7347974, v2 E73862B3\n"
                                                           "AccurateRip disc 002-000003cf-00000a8d-10000a03\n");
}

// A disc image whose sheet skips a number: the IDs count the two tracks on
// the disc, at sectors 0 and 450 (00:02:00, 00:08:00), the lead-out at 675
// (00:11:00). By hand: sum 0 + 450 + 675 = 1125 = 0x465; weighted 1*1 +
// 450*2 + 675*3 = 2926 = 0xb6e; FreeDB seconds 2 and 8, digit sum 10 = 0x0a,
// length 11 - 2 = 9 seconds, 2 tracks: 0x0a000902.
TEST_F(CopyTest, TheDiscIdsCountTheTracksOnTheDiscAlone) {
    const FakeTrack tracks[] = {{0, 2, 0, 0}, {0, 5, 0, 0}, {0, 8, 0, 0}};
    fake_set_disc(1, 3, 0, 11, 0, tracks, 3);
    fake_fail(kGetAudioTrack.category, kGetAudioTrack.function, 2, CDROM_NO_SUCH_TRACK);
    fake_caps(0, READ_CAPS_STABLE);
    const ChildResult result = grab({"g", "3", "v"});
    ASSERT_NE(result.out.find("AccurateRip disc"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(result.out.find("AccurateRip disc")),
              "AccurateRip disc 002-00000465-00000b6e-0a000902\n");
}

struct BadCase {
    const char* what;
    std::uint32_t bad_reads; // 0: every read
    int reads_of_300;
};

TEST_F(CopyTest, ASectorThatReadsWrongIsReadUntilTwoReadsAgree) {
    const BadCase cases[] = {
        {"wrong in the first pass: the second and one more agree", 1, 3},
        {"wrong twice, differently: the WAV takes the later good pair", 2, 4},
        {"wrong five times", 5, 7},
    };
    for (const BadCase& c : cases) {
        SetUp();
        tell_small_cache();
        fake_bad_sector(300, c.bad_reads, false);
        const ChildResult result = grab({"g", "2", "v"});
        EXPECT_EQ(result.exit_code, 0) << c.what;
        EXPECT_EQ(result.out.substr(result.out.find("\n\nThruput")),
                  "\n\nThruput 1515.94 KB / Second\n" + kTrack2Figures)
            << c.what << ": the figures of the good track";
        EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 330)), "") << c.what;
        EXPECT_EQ(reads_per_sector(sector_reads_made())[300], c.reads_of_300) << c.what;
    }
}

TEST_F(CopyTest, ASectorThatNeverReadsTheSameIsReportedAndKeptAsRead) {
    tell_small_cache();
    fake_bad_sector(300, 0, false);
    const ChildResult result = grab({"g", "2", "v"});
    EXPECT_EQ(result.exit_code, 1);
    // Each reading differs: none is more frequent, the second pass's stays.
    const std::string data = track2_with(300, 2, false);
    EXPECT_EQ(wave_problem(wave(2), data), "");
    char figures[64];
    std::snprintf(figures, sizeof figures, "CRC32 %08X\n", static_cast<unsigned>(zlib_crc(data)));
    const std::string tail = result.out.substr(result.out.find("\n\nThruput"));
    EXPECT_EQ(tail.substr(0, tail.find("AccurateRip v1")), "\n\nThruput 1515.94 KB / Second\n" + std::string(figures));
    EXPECT_EQ(tail.substr(tail.find("AccurateRip disc")),
              "AccurateRip disc 002-000003cf-00000a8d-10000a03\n"
              "Error: 1 of the 330 sectors of track 2 did not read the same twice, the first at sector 300.\n");
    EXPECT_EQ(reads_per_sector(sector_reads_made())[300], 18) << "two passes and 16 more";
    EXPECT_EQ(beeps(), 0);
}

TEST_F(CopyTest, AReadingFlaggedByC2NeverCounts) {
    tell_small_cache(READ_CAPS_C2_POINTERS);
    fake_bad_sector(300, 0, true, true);
    fake_bad_sector(400, 0, true, true);
    const ChildResult result = grab({"g", "2", "v"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find("Error: 2 of the 330 sectors of track 2 did not read the same twice, the first at "
                              "sector 300.\n"),
              std::string::npos)
        << result.out;
    std::string data = track2_with(300, 1, true);
    fake_bad_bytes(reinterpret_cast<std::uint8_t*>(data.data()) + 175 * CDROM_RAW_SECTOR_BYTES, 400, 1, true);
    EXPECT_EQ(wave_problem(wave(2), data), "");
    for (const RecordedCall& read : sector_reads_made()) {
        ASSERT_EQ(read.function, CDROMDISK_READLONG_C2);
        EXPECT_EQ(read.data_max, 27u * (CDROM_RAW_SECTOR_BYTES + 1));
    }

    // Unflagged, the same wrong bytes twice are taken as the sector.
    SetUp();
    tell_small_cache(READ_CAPS_C2_POINTERS);
    fake_bad_sector(300, 0, true, false);
    EXPECT_EQ(grab({"g", "2", "v"}).exit_code, 0);
    EXPECT_EQ(wave_problem(wave(2), track2_with(300, 1, true)), "");
}

TEST_F(CopyTest, TwoAlikeReadingsCountOnlyWhenNeitherIsFlagged) {
    // Right bytes each time, but C2 flags the first pass's reading of 300 and
    // the second pass's of 400: each needs a third reading.
    tell_small_cache(READ_CAPS_C2_POINTERS);
    fake_flag(300, 1);
    fake_flag(400, 2);
    const ChildResult result = grab({"g", "2", "v"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 330)), "");
    std::map<std::int32_t, int> counts = reads_per_sector(sector_reads_made());
    EXPECT_EQ(counts[300], 3);
    EXPECT_EQ(counts[400], 3);
    EXPECT_EQ(counts[301], 2);
}

TEST_F(CopyTest, TheCacheIsPushedOutBeforeEachFurtherRead) {
    // Past a cache of 100 no flush is needed between the passes, but 540's
    // further readings follow each other closely: wrong on its first three,
    // each one taken again from the cache would agree with itself.
    fake_caps(100 * CDROM_RAW_SECTOR_BYTES, 0);
    fake_drive.cache_sectors = 100;
    fake_bad_sector(540, 3, false);
    const ChildResult result = grab({"g", "2", "v"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 330)), "");
    EXPECT_EQ(reads_per_sector(sector_reads_made())[540], 5);
    // Behind the track, only sectors not read within the last 100: before
    // the first round 86, as the second pass read 14 after 540; before the
    // second, 100 never read (641 to 740); before the third, 100 from 555,
    // whose last reading is by then 101 others ago.
    std::int32_t behind = 0;
    for (const RecordedCall& read : sector_reads_made()) {
        behind += read_start(read) >= 555 ? read_count(read) : 0;
    }
    EXPECT_EQ(behind, 86 + 100 + 100);
}

TEST_F(CopyTest, ADriveThatRefusesC2FlagsIsVerifiedByReadsAlone) {
    tell_small_cache(READ_CAPS_C2_POINTERS);
    fake_drive.c2_refused = true;
    fake_bad_sector(300, 1, false);
    const ChildResult result = grab({"g", "2", "v"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 330)), "");
    const std::vector<RecordedCall> reads = sector_reads_made();
    ASSERT_GT(reads.size(), 1u);
    EXPECT_EQ(reads[0].function, CDROMDISK_READLONG_C2);
    for (std::size_t i = 1; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].function, CDROMDISK_READLONG) << "read " << i;
    }
}

TEST_F(CopyTest, TheCacheIsPushedOutBetweenThePasses) {
    // A drive that keeps the last 400 sectors and says so: the track's 330
    // would come again from memory, its wrong first reading with them.
    fake_caps(400 * CDROM_RAW_SECTOR_BYTES, 0);
    fake_drive.cache_sectors = 400;
    fake_bad_sector(300, 1, false);
    const ChildResult result = grab({"g", "2", "v"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 330)), "");
    // Between the passes, behind the track: sector 225, read first, needs
    // 400 others read after it, and the first pass read 329: 71 more, 555 to
    // 625, in reads of 27, 27 and 17. Then each of the track's sectors has
    // had 329 + 71 others read since it was.
    const std::vector<RecordedCall> reads = sector_reads_made();
    ASSERT_GE(reads.size(), 13u + 3u + 13u);
    const std::pair<std::int32_t, std::uint16_t> flush[] = {{555, 27}, {582, 27}, {609, 17}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read_start(reads[13 + i]), flush[i].first) << "read " << 13 + i;
        EXPECT_EQ(read_count(reads[13 + i]), flush[i].second) << "read " << 13 + i;
    }
    EXPECT_EQ(read_start(reads[16]), 225) << "the second pass";
}

TEST_F(CopyTest, ALongTrackNeedsNoFlush) {
    fake_caps(100 * CDROM_RAW_SECTOR_BYTES, 0);
    const ChildResult result = grab({"g", "2", "v"});
    EXPECT_EQ(result.exit_code, 0);
    const std::map<std::int32_t, int> counts = reads_per_sector(sector_reads_made());
    EXPECT_EQ(counts.begin()->first, 225);
    EXPECT_EQ(counts.rbegin()->first, 554);
    EXPECT_EQ(sector_reads_made().size(), 26u);
}

TEST_F(CopyTest, EscStopsAVerifiedCopyInEitherPass) {
    fake_caps(100 * CDROM_RAW_SECTOR_BYTES, 0); // no flush: pass 2 begins with read 14
    fake_key(KEY_ESC, 2);
    const ChildResult first = grab({"g", "2", "v"});
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(first.out, kBanner + pass_lines("Reading", 225, 279) +
                             "\rReading track 2, sector     279,     276 sectors left, Time left 00:03 "
                             "\n\nThruput 0.00 KB / Second\n");
    EXPECT_EQ(wave_problem(wave(2), ""), "") << "the first pass writes nothing";

    SetUp();
    fake_caps(100 * CDROM_RAW_SECTOR_BYTES, 0);
    fake_key(KEY_ESC, 15);
    const ChildResult second = grab({"g", "2", "v"});
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 54)), "");
    EXPECT_EQ(second.out.find("CRC32"), std::string::npos);
    EXPECT_EQ(beeps(), 1);

    // Stopped among the further reads: the WAV is whole, without figures.
    SetUp();
    fake_caps(100 * CDROM_RAW_SECTOR_BYTES, 0);
    fake_bad_sector(300, 0, false);
    fake_key(KEY_ESC, 28);
    const ChildResult rounds = grab({"g", "2", "v"});
    EXPECT_EQ(rounds.exit_code, 0);
    EXPECT_EQ(rounds.out.find("CRC32"), std::string::npos);
    EXPECT_EQ(rounds.out.find("Error"), std::string::npos);
    EXPECT_EQ(wave(2).size(), 44u + 330u * CDROM_RAW_SECTOR_BYTES);
}

TEST_F(CopyTest, AVerifiedCopyWithAnOffsetChecksTheSectorsItReaches) {
    tell_small_cache();
    fake_bad_sector(555, 1, false); // the sector behind track 2 that 6 samples reach
    const ChildResult result = grab({"g", "2", "v", "o", "6"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 331).substr(24, 330 * CDROM_RAW_SECTOR_BYTES)), "");
    EXPECT_EQ(reads_per_sector(sector_reads_made())[555], 3);
}

TEST_F(CopyTest, AnEmptyTrackHasTheFiguresOfNothing) {
    // Track 2 starts where track 3 does: no read, an empty WAV.
    const FakeTrack tracks[] = {{0, 2, 0, 0}, {0, 5, 0, 0}, {0, 5, 0, TRACK_CONTROL_DATA}};
    fake_set_disc(1, 3, 0, 12, 0, tracks, 3);
    const ChildResult result = grab({"g", "2", "v"});
    EXPECT_EQ(result.exit_code, 0);
    // The disc: 0 + 225 + 750 = 975; 1*1 + 225*2 + 750*3 = 2701; seconds 2, 5, 5.
    EXPECT_EQ(result.out.substr(result.out.find("CRC32")), "CRC32 00000000\n"
                                                           "AccurateRip v1 00000000, v2 00000000\n"
                                                           "AccurateRip disc 002-000003cf-00000a8d-0c000a03\n");
    EXPECT_EQ(wave_problem(wave(2), ""), "");
}

// A drive that tells no cache is taken to hold 8 MiB, 3567 sectors: the
// example disc's 750 cannot push it out, and the copy is not verified.
TEST_F(CopyTest, ACacheTheDiscCannotPushOutFailsTheCopy) {
    const ChildResult result = grab({"g", "2", "v"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, kBanner + pass_lines("Reading", 225, 555) +
                              "\nError: Too few other sectors could be read to push the drive's cache of 3567 "
                              "sectors out; the copy cannot be verified.\n");
    EXPECT_EQ(beeps(), 0);
}

TEST_F(CopyTest, RefusedMemoryForTheHashesEndsTheCopy) {
    fake_drive.refused_allocation = 330 * 32; // two hashes, the figures' parts and the state a sector
    const ChildResult result = grab({"g", "2", "v"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, kBanner + "Error: Not enough memory.\n");
}

} // namespace
