#include "tests/copy_test_support.h"
#include "tests/fake/fake_run.h"
#include "tests/pattern_bytes.h"
#include "tests/wave_check.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <filesystem>
#include <fstream>

namespace {

// Three audio tracks: 1 at sector 0 (225 sectors, 9 reads of 27), 2 at 225
// (330 sectors, 13 reads), 3 at 555 up to the lead-out at 750.
void insert_three_track_disc() {
    const FakeTrack tracks[] = {{0, 2, 0, 0}, {0, 5, 0, 0}, {0, 9, 30, 0}};
    fake_set_disc(1, 3, 0, 12, 0, tracks, 3);
}

// A disc of one audio track of ten sectors with these control bits.
void insert_short_disc(std::uint8_t control) {
    const FakeTrack tracks[] = {{0, 2, 0, control}};
    fake_set_disc(1, 1, 0, 2, 10, tracks, 1);
}

int requests_of(std::uint32_t function) {
    int n = 0;
    for (const RecordedCall& call : requests_made()) {
        n += call.category == IOCTL_CDROMAUDIO && call.function == function;
    }
    return n;
}

class WholeDisc : public CopyTest {
protected:
    // What the run prints of one track's copy: a run of "g N" with the same
    // options in an empty directory, without its banner.
    std::string copy_lines(int track, const std::vector<std::string>& options = {}) {
        std::vector<std::string> words{"g", std::to_string(track)};
        words.insert(words.end(), options.begin(), options.end());
        const ChildResult single = grab(words);
        EXPECT_EQ(single.exit_code, 0) << "g " << track;
        return single.out.substr(kBanner.size());
    }

    ChildResult run_here(const std::vector<std::string>& options) {
        std::vector<std::string> arguments{"j:"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return run_with_fake(arguments, directory);
    }

    std::string sheet_path() const {
        return directory + "/Disc.cue";
    }
};

TEST_F(WholeDisc, CopiesEveryAudioTrackAndWritesTheSheet) {
    fake_catalog("0724384260927");
    fake_isrc(1, "USRC17607839");
    fake_isrc(3, "GBAYE0000351"); // the data track's is never asked for
    const std::string expected = kBanner + copy_lines(1) + copy_lines(2) + "Disc.cue written for 2 tracks.\n";
    // A "g" beside "a" is read and then has no effect.
    const ChildResult result = grab({"a", "g", "2"});
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(wave_problem(wave(1), pattern_bytes(0, 225)), "");
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 330)), "");
    EXPECT_FALSE(std::filesystem::exists(wave_path(3))) << "the data track is not copied";
    // FreeDB ID: track starts 2, 5 and 9 seconds (digit sum 16 = 0x10), 12 - 2 = 10
    // seconds to the lead-out, 3 tracks.
    EXPECT_EQ(read_file(sheet_path()), "REM DISCID 10000A03\r\n"
                                       "REM COMMENT \"korvex 0.95\"\r\n"
                                       "CATALOG 0724384260927\r\n"
                                       "FILE \"Track1.Wav\" WAVE\r\n"
                                       "  TRACK 01 AUDIO\r\n"
                                       "    FLAGS DCP\r\n"
                                       "    ISRC USRC17607839\r\n"
                                       "    INDEX 01 00:00:00\r\n"
                                       "FILE \"Track2.Wav\" WAVE\r\n"
                                       "  TRACK 02 AUDIO\r\n"
                                       "    INDEX 01 00:00:00\r\n");
    EXPECT_TRUE(drive_closed());

    // The catalog asked once with the signature, each copied track's ISRC
    // with its number, after the copies.
    const std::vector<RecordedCall> requests = requests_made();
    std::vector<std::uint8_t> isrc_tracks;
    bool after_reads = true;
    bool read_seen = false;
    for (const RecordedCall& call : requests) {
        const bool read = call.category == kReadLong.category && call.function == kReadLong.function;
        read_seen = read_seen || read;
        if (call.category != IOCTL_CDROMAUDIO) {
            continue;
        }
        if (call.function == CDROMAUDIO_GETCATALOG) {
            EXPECT_EQ(call.parm_max, 4u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(call.parm), 4), "CD01");
            EXPECT_EQ(call.data_max, 14u);
            after_reads = after_reads && read_seen;
        }
        if (call.function == CDROMAUDIO_GETTRACKISRC) {
            EXPECT_EQ(call.parm_max, 5u);
            EXPECT_EQ(call.data_max, 13u);
            isrc_tracks.push_back(call.parm[4]);
        }
    }
    EXPECT_EQ(requests_of(CDROMAUDIO_GETCATALOG), 1);
    EXPECT_EQ(isrc_tracks, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_TRUE(after_reads);
}

// A disc image whose sheet skips a number: the driver has no track 2. Tracks
// 1 and 3 are copied, track 1 up to track 3's start, and the sheet keeps
// their numbers.
TEST_F(WholeDisc, CopiesTheTracksOfADiscThatSkipsANumber) {
    insert_three_track_disc();
    fake_fail(kGetAudioTrack.category, kGetAudioTrack.function, 2, CDROM_NO_SUCH_TRACK);
    const ChildResult result = grab({"a"});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    ASSERT_GE(result.out.size(), 31u);
    EXPECT_EQ(result.out.substr(result.out.size() - 31), "Disc.cue written for 2 tracks.\n");
    EXPECT_EQ(wave_problem(wave(1), pattern_bytes(0, 555)), "");
    EXPECT_FALSE(std::filesystem::exists(wave_path(2)));
    EXPECT_EQ(wave_problem(wave(3), pattern_bytes(555, 195)), "");
    // FreeDB ID of the tracks there are: starts 2 and 9 seconds (0x0B), 10
    // seconds to the lead-out, 2 tracks.
    EXPECT_EQ(read_file(sheet_path()), "REM DISCID 0B000A02\r\n"
                                       "REM COMMENT \"korvex 0.95\"\r\n"
                                       "FILE \"Track1.Wav\" WAVE\r\n"
                                       "  TRACK 01 AUDIO\r\n"
                                       "    INDEX 01 00:00:00\r\n"
                                       "FILE \"Track3.Wav\" WAVE\r\n"
                                       "  TRACK 03 AUDIO\r\n"
                                       "    INDEX 01 00:00:00\r\n");
}

TEST_F(WholeDisc, TheListingComesFirstWithAnEmptyLineBeforeTheCopies) {
    const std::string listing = grab({"t"}).out;
    const std::string expected = listing + "\n" + copy_lines(1) + copy_lines(2) + "Disc.cue written for 2 tracks.\n";
    EXPECT_EQ(grab({"t", "A"}).out, expected);
}

TEST_F(WholeDisc, TheSheetGivesFlagsCatalogAndIsrcOnlyWhereKnown) {
    struct Case {
        std::uint8_t control;
        const char* catalog; // null: the drive does not know the request
        std::uint8_t catalog_known;
        const char* isrc;
        std::uint8_t isrc_known;
        std::string sheet;
    };
    // FreeDB ID: one track at 2 seconds, the lead-out 10 sectors on (0 seconds).
    const std::string file = "REM DISCID 02000001\r\nREM COMMENT \"korvex 0.95\"\r\n"
                             "FILE \"Track1.Wav\" WAVE\r\n  TRACK 01 AUDIO\r\n";
    const std::string index = "    INDEX 01 00:00:00\r\n";
    const Case cases[] = {
        {0, nullptr, 0, nullptr, 0, file + index},
        {TRACK_CONTROL_PRE_EMPHASIS, nullptr, 0, nullptr, 0, file + "    FLAGS PRE\r\n" + index},
        {TRACK_CONTROL_FOUR_CHANNEL, nullptr, 0, nullptr, 0, file + "    FLAGS 4CH\r\n" + index},
        {TRACK_CONTROL_COPY_PERMITTED | TRACK_CONTROL_PRE_EMPHASIS | TRACK_CONTROL_FOUR_CHANNEL, nullptr, 0, nullptr, 0,
         file + "    FLAGS DCP PRE 4CH\r\n" + index},
        {0, "0000000000000", 1, nullptr, 0, file + index}, // all zeros: no catalog number
        {0, "1234567890123", 0, "USABC1234567", 0, file + index},
        {0, "1234567890123", 1, "USABC1234567", 1,
         "REM DISCID 02000001\r\nREM COMMENT \"korvex 0.95\"\r\nCATALOG 1234567890123\r\n"
         "FILE \"Track1.Wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    ISRC USABC1234567\r\n" +
             index},
    };
    for (const Case& c : cases) {
        insert_short_disc(c.control);
        if (c.catalog != nullptr) {
            fake_catalog(c.catalog, c.catalog_known);
        }
        if (c.isrc != nullptr) {
            fake_isrc(1, c.isrc, c.isrc_known);
        }
        const ChildResult result = grab({"a"});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(read_file(sheet_path()), c.sheet) << static_cast<int>(c.control);
        EXPECT_EQ(wave_problem(wave(1), pattern_bytes(0, 10)), "");
    }
}

TEST_F(WholeDisc, TheSheetNumbersTheTracksAsTheDiscDoes) {
    // A data track first: the audio tracks 2 and 3 start at sectors 150 and 160.
    const FakeTrack tracks[] = {{0, 2, 0, TRACK_CONTROL_DATA}, {0, 4, 0, TRACK_CONTROL_FOUR_CHANNEL}, {0, 4, 10, 0}};
    fake_set_disc(1, 3, 0, 4, 20, tracks, 3);
    fake_isrc(1, "XX0000000001");
    fake_isrc(3, "DEABC2400003");
    const ChildResult result = grab({"a"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists(wave_path(1)));
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(150, 10)), "");
    EXPECT_EQ(wave_problem(wave(3), pattern_bytes(160, 10)), "");
    // FreeDB ID: starts 2, 4 and 4 seconds (0x0A), 2 seconds to the lead-out,
    // 3 tracks, the data track counted.
    EXPECT_EQ(read_file(sheet_path()), "REM DISCID 0A000203\r\n"
                                       "REM COMMENT \"korvex 0.95\"\r\n"
                                       "FILE \"Track2.Wav\" WAVE\r\n"
                                       "  TRACK 02 AUDIO\r\n"
                                       "    FLAGS 4CH\r\n"
                                       "    INDEX 01 00:00:00\r\n"
                                       "FILE \"Track3.Wav\" WAVE\r\n"
                                       "  TRACK 03 AUDIO\r\n"
                                       "    ISRC DEABC2400003\r\n"
                                       "    INDEX 01 00:00:00\r\n");
}

TEST_F(WholeDisc, AsksBeforeItReplacesTheSheet) {
    const std::string prompt = "File 'Disc.cue' already exist, Overwrite? (y/N) ";
    std::ofstream(sheet_path()) << "an older sheet";
    fake_key('n');
    const ChildResult refused = run_here({"a"});
    EXPECT_EQ(refused.out, kBanner + prompt + "No\n");
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_TRUE(sector_reads_made().empty()) << "nothing copied";
    EXPECT_FALSE(std::filesystem::exists(wave_path(1)));
    EXPECT_EQ(read_file(sheet_path()), "an older sheet");

    fake_drive.keys_taken = 0;
    fake_drive.key_count = 0;
    fake_key('Y');
    const ChildResult replaced = run_here({"a"});
    EXPECT_EQ(replaced.out.substr(0, kBanner.size() + prompt.size() + 5), kBanner + prompt + "Yes\n\n");
    EXPECT_EQ(replaced.exit_code, 0);
    const std::string head = "REM DISCID 10000A03\r\nREM COMMENT \"korvex 0.95\"\r\nFILE \"Track1.Wav\" WAVE\r\n";
    EXPECT_EQ(read_file(sheet_path()).substr(0, head.size()), head);
}

TEST_F(WholeDisc, AFailedCopyEndsTheRunWithoutASheet) {
    insert_three_track_disc();
    // Tracks 1 and 2 take 9 and 13 reads; the 23rd is track 3's first.
    fake_fail(kReadLong.category, kReadLong.function, 23, ERROR_CRC);
    const ChildResult result = grab({"a"});
    EXPECT_EQ(result.exit_code, 1);
    const std::string end = "\n\nError: Read 0 bytes.\n\nsys23: IOCD_READ_LONG error\n";
    ASSERT_GE(result.out.size(), end.size());
    EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
    EXPECT_NE(result.out.find("Reading track 3, sector     555"), std::string::npos);
    EXPECT_EQ(wave_problem(wave(1), pattern_bytes(0, 225)), "");
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 330)), "");
    EXPECT_FALSE(std::filesystem::exists(sheet_path()));
    EXPECT_EQ(requests_of(CDROMAUDIO_GETCATALOG), 0);
}

TEST_F(WholeDisc, NoAtATracksPromptEndsTheRun) {
    insert_three_track_disc();
    std::ofstream(wave_path(2)) << "an older copy";
    fake_key('n');
    const ChildResult result = run_here({"a"});
    EXPECT_EQ(result.exit_code, 1);
    const std::string end = "File 'Track2.Wav' already exist, Overwrite? (y/N) No\n";
    ASSERT_GE(result.out.size(), end.size());
    EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
    EXPECT_EQ(wave_problem(wave(1), pattern_bytes(0, 225)), "");
    EXPECT_EQ(read_file(wave_path(2)), "an older copy");
    EXPECT_FALSE(std::filesystem::exists(wave_path(3)));
    EXPECT_FALSE(std::filesystem::exists(sheet_path()));
}

TEST_F(WholeDisc, EscStopsTheRunWithoutASheet) {
    insert_three_track_disc();
    fake_key(KEY_ESC, 12); // after two of track 2's reads, and the first read's refused ask for the Q
    const ChildResult result = grab({"a"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out.find("Disc.cue written"), std::string::npos);
    EXPECT_EQ(wave_problem(wave(1), pattern_bytes(0, 225)), "");
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 2 * 27)), "") << "valid and shorter";
    EXPECT_FALSE(std::filesystem::exists(wave_path(3)));
    EXPECT_FALSE(std::filesystem::exists(sheet_path()));
    EXPECT_TRUE(drive_closed());
}

TEST_F(WholeDisc, OffsetAndVerificationApplyToEveryTrack) {
    // A drive that tells a cache of 100 sectors: each track pushes it out.
    fake_caps(100 * CDROM_RAW_SECTOR_BYTES, 0);
    const std::vector<std::vector<std::string>> option_sets = {{"v"}, {"o", "30"}, {"o", "-700", "v"}};
    for (const std::vector<std::string>& options : option_sets) {
        const std::string first = copy_lines(1, options);
        const std::string track1 = wave(1);
        const std::string second = copy_lines(2, options);
        const std::string track2 = wave(2);
        std::vector<std::string> words{"a"};
        words.insert(words.end(), options.begin(), options.end());
        const ChildResult result = grab(words);
        EXPECT_EQ(result.out, kBanner + first + second + "Disc.cue written for 2 tracks.\n") << options[0];
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(wave(1), track1);
        EXPECT_EQ(wave(2), track2);
    }
}

TEST_F(WholeDisc, SectorsThatNeverReadTheSameEndTheRun) {
    fake_caps(100 * CDROM_RAW_SECTOR_BYTES, 0);
    fake_bad_sector(100, 0, false); // new wrong bytes at every reading, in track 1
    const ChildResult result = grab({"a", "v"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find("did not read the same twice"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(wave_path(2)));
    EXPECT_FALSE(std::filesystem::exists(sheet_path()));
}

TEST_F(WholeDisc, ASheetThatCannotBeWrittenFailsTheRun) {
    ASSERT_TRUE(std::filesystem::create_directory(sheet_path()));
    fake_key('y');
    const ChildResult result = run_here({"a"});
    const std::string end = "Error: Could not open 'Disc.cue' for writing.\n";
    ASSERT_GE(result.out.size(), end.size());
    EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 330)), "");
}

// Neither the sheet nor a track's WAV may be a file of the image: the run
// ends at the first such name, before its question, and leaves it whole.
TEST_F(WholeDisc, NeverWritesAFileOfTheImage) {
    const std::string first = copy_lines(1);
    struct Case {
        const char* name;
        std::string before; // what the run prints ahead of the refusal, after the banner
        bool first_copied;
    };
    const Case cases[] = {{"Disc.cue", "", false}, {"Track2.Wav", first, true}};
    for (const Case& c : cases) {
        directory = prepare_example_copy();
        std::ofstream(directory + "/" + c.name) << "the image's own";
        fake_drive.image_file = c.name;
        fake_key('y');
        const ChildResult result = run_here({"a"});
        EXPECT_EQ(result.out, kBanner + c.before + "Error: '" + c.name + "' is a file of the disc image.\n") << c.name;
        EXPECT_EQ(result.exit_code, 1) << c.name;
        EXPECT_TRUE(read_file(directory + "/" + c.name) == "the image's own") << c.name << " left whole";
        EXPECT_EQ(std::filesystem::exists(wave_path(1)), c.first_copied) << c.name;
        if (c.first_copied) {
            EXPECT_EQ(wave_problem(wave(1), pattern_bytes(0, 225)), "") << c.name;
            EXPECT_FALSE(std::filesystem::exists(sheet_path())) << c.name;
        }
    }
}

// A sheet this user may not replace says why. Root writes anything: the run
// is made as an ordinary user.
TEST_F(WholeDisc, ASheetThatMayNotBeWrittenSaysWhy) {
    std::ofstream(sheet_path()) << "kept";
    std::filesystem::permissions(sheet_path(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
    std::filesystem::permissions(directory, std::filesystem::perms::all);
    fake_key('y');
    const ChildResult result = run_with_fake({"j:", "a"}, directory, [] {
        if (!drop_root()) {
            std::exit(99);
        }
    });
    const std::string end = "Error: Could not open 'Disc.cue' for writing.\nDisc.cue: permission denied\n";
    ASSERT_GE(result.out.size(), end.size());
    EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(read_file(sheet_path()), "kept");
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 330)), "");
}

// A sheet whose write fails is no sheet: it is removed, not left cut short.
// Sixty tracks of one sector each: every WAV (44 + 2352 bytes) fits under a
// file-size limit of 2400 bytes, the sheet of 65 or 66 bytes a track does
// not. The limit would cut the run's own lines short as well, so they go to
// the null device (the message itself is checked above, on a full disk).
TEST_F(WholeDisc, ASheetWhoseWriteFailsIsRemoved) {
    std::vector<FakeTrack> tracks;
    for (int t = 0; t < 60; ++t) {
        tracks.push_back(FakeTrack{0, 2, t, 0});
    }
    fake_set_disc(1, 60, 0, 2, 60, tracks.data(), 60);
    const ChildResult result = run_with_fake({"j:", "a"}, directory, [] {
        if (std::freopen("/dev/null", "w", stdout) == nullptr) {
            std::exit(99);
        }
        limit_file_size(2400);
    });
    EXPECT_EQ(result.exit_code, 1);
    for (int t = 1; t <= 60; ++t) {
        EXPECT_EQ(wave_problem(wave(t), pattern_bytes(t - 1, 1)), "") << "track " << t << ": every copy written";
    }
    EXPECT_EQ(requests_of(CDROMAUDIO_GETCATALOG), 1) << "the sheet's turn came";
    EXPECT_FALSE(std::filesystem::exists(sheet_path()));
}

// A sheet the disk cannot take: the write that fails is the close's, which
// writes out what the stream held.
TEST_F(WholeDisc, ASheetTheDiskCannotTakeIsAFailedWrite) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    std::filesystem::create_symlink("/dev/full", sheet_path());
    fake_key('y');
    const ChildResult result = run_here({"a"});
    const std::string end = "Error: Could not write to 'Disc.cue'.\nMaybe the harddrive is full?\n";
    ASSERT_GE(result.out.size(), end.size());
    EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(wave_problem(wave(2), pattern_bytes(225, 330)), "");
    EXPECT_TRUE(std::filesystem::is_symlink(sheet_path())) << "only a file is removed, never a link";
}

} // namespace
