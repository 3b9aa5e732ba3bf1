#include "audio/audio.h"
#include "tests/copy_test_support.h"
#include "tests/fake/fake_run.h"
#include "tests/pattern_bytes.h"
#include "tests/read_packet.h"
#include "tests/wave_check.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <filesystem>
#include <fstream>

namespace {

std::string progress(int track, long sector, long left, const std::string& time) {
    char line[128];
    std::snprintf(line, sizeof line, "Reading track %d, sector %7ld, %7ld sectors left, Time left %-6s", track, sector,
                  left, time.c_str());
    return line;
}

// The time left of `left` sectors, as the tests count it: whole seconds of 75
// sectors, as minutes and seconds.
std::string time_left(long left) {
    char text[48];
    std::snprintf(text, sizeof text, "%02ld:%02ld", left / 75 / 60, left / 75 % 60);
    return text;
}

// The lines of a copy of [first, end) in passes of `per_pass` sectors that
// all succeed, up to and including the final line.
std::string passes(int track, long first, long end, long per_pass) {
    std::string text;
    for (long at = first; at < end; at += per_pass) {
        text += progress(track, at, end - at, time_left(end - at)) + "\r";
    }
    return text + "\r" + progress(track, end, 0, "00:00");
}

std::vector<RecordedCall> reads_made() {
    std::vector<RecordedCall> reads;
    for (const RecordedCall& call : requests_made()) {
        if (call.category == kReadLong.category && call.function == kReadLong.function) {
            reads.push_back(call);
        }
    }
    return reads;
}

int beeps() {
    int n = 0;
    const CallLog& log = call_log();
    for (std::uint32_t i = 0; i < log.count; ++i) {
        n += log.calls[i].kind == CallKind::beep && log.calls[i].beep_frequency == 1000 &&
             log.calls[i].beep_duration == 300;
    }
    return n;
}

class Extraction : public ::testing::Test {
protected:
    void SetUp() override {
        directory = prepare_example_copy();
    }

    ChildResult grab(const std::vector<std::string>& options, const std::function<void()>& prepare = nullptr) {
        std::vector<std::string> arguments{"j:"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return run_with_fake(arguments, directory, prepare);
    }

    std::string path(const std::string& name) const {
        return directory + "/" + name;
    }

    std::string directory;
};

TEST_F(Extraction, CopiesTheExampleTrackInPassesOf27) {
    const ChildResult result = grab({"g", "2"});
    // Each pass's line overwrites the one before; the final line shows the end.
    const std::string lines = "Reading track 2, sector     225,     330 sectors left, Time left 00:04 \r"
                              "Reading track 2, sector     252,     303 sectors left, Time left 00:04 \r"
                              "Reading track 2, sector     279,     276 sectors left, Time left 00:03 \r"
                              "Reading track 2, sector     306,     249 sectors left, Time left 00:03 \r"
                              "Reading track 2, sector     333,     222 sectors left, Time left 00:02 \r"
                              "Reading track 2, sector     360,     195 sectors left, Time left 00:02 \r"
                              "Reading track 2, sector     387,     168 sectors left, Time left 00:02 \r"
                              "Reading track 2, sector     414,     141 sectors left, Time left 00:01 \r"
                              "Reading track 2, sector     441,     114 sectors left, Time left 00:01 \r"
                              "Reading track 2, sector     468,      87 sectors left, Time left 00:01 \r"
                              "Reading track 2, sector     495,      60 sectors left, Time left 00:00 \r"
                              "Reading track 2, sector     522,      33 sectors left, Time left 00:00 \r"
                              "Reading track 2, sector     549,       6 sectors left, Time left 00:00 \r"
                              "\rReading track 2, sector     555,       0 sectors left, Time left 00:00 ";
    // 330 sectors in 500 ms: 776160 / 0.5 / 1024 KB a second.
    EXPECT_EQ(result.out, kBanner + lines + "\n\nThruput 1515.94 KB / Second\n");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(wave_problem(read_file(path("Track2.Wav")), pattern_bytes(225, 330)), "");

    const std::vector<RecordedCall> reads = reads_made();
    ASSERT_EQ(reads.size(), 13u);
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const std::vector<std::uint8_t> packet = read_packet(i < 12 ? 27 : 6, 225 + 27 * static_cast<std::int32_t>(i));
        EXPECT_EQ(std::vector<std::uint8_t>(reads[i].parm, reads[i].parm + 14), packet) << "read " << i;
        EXPECT_EQ(reads[i].parm_max, 14u);
        EXPECT_EQ(reads[i].parm_in, 14u);
        EXPECT_EQ(reads[i].data_max, 27u * CDROM_RAW_SECTOR_BYTES) << "the full buffer length, also for the last read";
        EXPECT_EQ(reads[i].data_in, 27u * CDROM_RAW_SECTOR_BYTES);
    }
    EXPECT_EQ(beeps(), 1);
    EXPECT_TRUE(drive_closed());
}

TEST_F(Extraction, CopiesWithOtherPassSizes) {
    struct Case {
        std::vector<std::string> options;
        int track;
        long first, end, per_pass;
    };
    const Case cases[] = {
        {{"g", "2", "s", "1"}, 2, 225, 555, 1},
        {{"G", "1", "S", "15"}, 1, 0, 225, 15},   // every pass full; the next finds nothing left
        {{"g", "3", "s", "27"}, 3, 555, 750, 27}, // the last track, up to the lead-out
    };
    for (const Case& c : cases) {
        const ChildResult result = grab(c.options);
        const std::string name = "Track" + std::to_string(c.track) + ".Wav";
        EXPECT_EQ(result.out.substr(0, result.out.find("\n\nThruput")),
                  kBanner + passes(c.track, c.first, c.end, c.per_pass))
            << name;
        EXPECT_EQ(result.exit_code, 0) << name;
        EXPECT_EQ(wave_problem(read_file(path(name)), pattern_bytes(static_cast<std::int32_t>(c.first),
                                                                    static_cast<std::int32_t>(c.end - c.first))),
                  "");
        for (const RecordedCall& read : reads_made()) {
            EXPECT_EQ(read.data_max, c.per_pass * CDROM_RAW_SECTOR_BYTES) << name;
        }
    }
}

TEST_F(Extraction, ListsBeforeItCopiesWhateverTheOrder) {
    const ChildResult result = grab({"g", "9", "t"});
    EXPECT_EQ(result.out, kBanner + kExampleListing + "\nError: The track (9) you tried to grab doesn't exist.\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(std::filesystem::exists(path("Track9.Wav")));
    const ChildResult copied = grab({"g", "1", "t"});
    EXPECT_EQ(copied.out.substr(0, kBanner.size() + kExampleListing.size() + 1), kBanner + kExampleListing + "\n");
    EXPECT_EQ(copied.exit_code, 0);
}

TEST_F(Extraction, MakesAnEmptyWaveFileWhenNothingIsCopied) {
    // Track 2 starts where track 3 does; and a track stopped by an Esc already waiting.
    const FakeTrack tracks[] = {{0, 2, 0, TRACK_CONTROL_COPY_PERMITTED}, {0, 5, 0, 0}, {0, 5, 0, TRACK_CONTROL_DATA}};
    fake_set_disc(1, 3, 0, 12, 0, tracks, 3);
    fake_drive.clock_ms = 7;
    const ChildResult empty = grab({"g", "2"});
    EXPECT_EQ(empty.out, kBanner + "\r" + progress(2, 225, 0, "00:00") + "\n\nThruput 0.00 KB / Second\n");
    EXPECT_EQ(empty.exit_code, 0);
    EXPECT_EQ(wave_problem(read_file(path("Track2.Wav")), ""), "");

    insert_example_disc();
    fake_key(KEY_ESC);
    const ChildResult stopped = grab({"g", "1"});
    EXPECT_EQ(stopped.out, kBanner + "\r" + progress(1, 0, 225, "00:03") + "\n\nThruput 0.00 KB / Second\n");
    EXPECT_EQ(stopped.exit_code, 0);
    EXPECT_TRUE(reads_made().empty());
    EXPECT_EQ(wave_problem(read_file(path("Track1.Wav")), ""), "");
    EXPECT_EQ(beeps(), 1);
}

TEST_F(Extraction, EscStopsTheCopyAtTheNextPassOtherKeysDoNot) {
    fake_key('x', 1);
    fake_key(0, 2);
    fake_key(72, 2); // a cursor key: 0, then its scan code
    fake_key(KEY_ESC, 3);
    const ChildResult result = grab({"g", "2"});
    // Keys are taken one a pass: x, 0 and 72 on passes 2 to 4, Esc before pass 5.
    const std::string expected = kBanner + progress(2, 225, 330, "00:04") + "\r" + progress(2, 252, 303, "00:04") +
                                 "\r" + progress(2, 279, 276, "00:03") + "\r" + progress(2, 306, 249, "00:03") +
                                 "\r\r" + progress(2, 333, 222, "00:02");
    EXPECT_EQ(result.out.substr(0, result.out.find("\n\nThruput")), expected);
    EXPECT_NE(result.out.find("\n\nThruput "), std::string::npos);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(wave_problem(read_file(path("Track2.Wav")), pattern_bytes(225, 4 * 27)), "");
    EXPECT_EQ(beeps(), 1);
}

TEST_F(Extraction, AFailedReadEndsTheCopyAndLeavesNoHeader) {
    fake_fail(kReadLong.category, kReadLong.function, 1, ERROR_CRC);
    const ChildResult first = grab({"g", "2"});
    EXPECT_EQ(first.out,
              kBanner + progress(2, 225, 330, "00:04") + "\n\nError: Read 0 bytes.\n\nsys23: IOCD_READ_LONG error\n");
    EXPECT_EQ(first.exit_code, 1);
    EXPECT_EQ(read_file(path("Track2.Wav")), "") << "nothing read, nothing written";
    EXPECT_FALSE(drive_closed());
    EXPECT_EQ(beeps(), 0);

    std::remove(path("Track2.Wav").c_str());
    insert_example_disc();
    fake_fail(kReadLong.category, kReadLong.function, 3, ERROR_SECTOR_NOT_FOUND, 1000);
    const ChildResult middle = grab({"g", "2"});
    EXPECT_EQ(middle.out, kBanner + progress(2, 225, 330, "00:04") + "\r" + progress(2, 252, 303, "00:04") + "\r" +
                              progress(2, 279, 276, "00:03") +
                              "\n\nError: Read 1000 bytes.\n\nsys27: IOCD_READ_LONG error\n");
    EXPECT_EQ(middle.exit_code, 1);
    EXPECT_TRUE(read_file(path("Track2.Wav")) == std::string(44, '\0') + pattern_bytes(225, 54))
        << "the earlier passes' data behind 44 bytes never written";
}

TEST_F(Extraction, AFailedReadSaysWhatTheDriveAddsOnALineAfterItsStatus) {
    fake_fail(kReadLong.category, kReadLong.function, 2, ERROR_CRC, 2352);
    fake_drive.read_reason = "album.flac: damaged or cut short at sample 17640";
    const ChildResult result = grab({"g", "2"});
    EXPECT_EQ(result.out, kBanner + progress(2, 225, 330, "00:04") + "\r" + progress(2, 252, 303, "00:04") +
                              "\n\nError: Read 2352 bytes.\n\nsys23: IOCD_READ_LONG error\n"
                              "album.flac: damaged or cut short at sample 17640\n");
    EXPECT_EQ(result.exit_code, 1);
}

TEST_F(Extraction, AShortDeliveryAddsWhatCameAndTheCopyGoesOn) {
    fake_fail(kReadLong.category, kReadLong.function, 2, NO_ERROR, CDROM_RAW_SECTOR_BYTES * 10 + 5);
    const ChildResult result = grab({"g", "2"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out.substr(0, result.out.find("\n\nThruput")), kBanner + passes(2, 225, 555, 27));
    EXPECT_EQ(wave_problem(read_file(path("Track2.Wav")),
                           pattern_bytes(225, 27) + pattern_bytes(252, 11).substr(0, CDROM_RAW_SECTOR_BYTES * 10 + 5) +
                               pattern_bytes(279, 276)),
              "");
}

// Writes that the disk refuses: files may not grow past `limit` bytes.
std::function<void()> file_size_limit(long long limit) {
    return [limit] { limit_file_size(limit); };
}

TEST_F(Extraction, AFailedWriteEndsTheCopy) {
    const ChildResult result = grab({"g", "2"}, file_size_limit(200000));
    const std::string message = "\r\nError: Could not write to 'Track2.Wav'.\nMaybe the harddrive is full?\n";
    ASSERT_GE(result.out.size(), message.size());
    EXPECT_EQ(result.out.substr(result.out.size() - message.size()), message);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out.find("Thruput"), std::string::npos);
    EXPECT_EQ(beeps(), 0);
}

TEST_F(Extraction, AFailedFinalWriteOutIsReportedNotCalledSuccess) {
    // A track of 20 sectors fits in the write buffer: only the write-out at the end meets the limit.
    const FakeTrack tracks[] = {{0, 2, 0, 0}, {0, 2, 20, 0}};
    fake_set_disc(1, 2, 0, 3, 0, tracks, 2);
    const ChildResult result = grab({"g", "1"}, file_size_limit(1000));
    EXPECT_EQ(result.out, kBanner + passes(1, 0, 20, 27) +
                              "\nError: Could not write to 'Track1.Wav'.\nMaybe the harddrive is full?\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(beeps(), 0);
}

TEST_F(Extraction, AsksBeforeReplacingAFile) {
    struct Case {
        std::vector<int> keys;
        const char* answer;
        bool replaced;
    };
    const Case cases[] = {
        {{'y'}, "Yes", true},
        {{'Y'}, "Yes", true},
        {{'n'}, "No", false},
        {{'N'}, "No", false},
        {{KEY_ENTER}, "No", false},
        {{'x', KEY_ESC, 0, 72, ' ', 'q', 'Y'}, "Yes", true}, // every other key is ignored
        {{0, 77, KEY_ENTER}, "No", false},
    };
    for (const Case& c : cases) {
        insert_example_disc();
        for (const int key : c.keys) {
            fake_key(key);
        }
        std::ofstream(path("Track1.Wav")) << "an older copy";
        const ChildResult result = grab({"g", "1"});
        const std::string prompt = "File 'Track1.Wav' already exist, Overwrite? (y/N) " + std::string(c.answer);
        if (c.replaced) {
            EXPECT_EQ(result.out.substr(0, kBanner.size() + prompt.size() + 2), kBanner + prompt + "\n\n");
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_EQ(wave_problem(read_file(path("Track1.Wav")), pattern_bytes(0, 225)), "");
        } else {
            EXPECT_EQ(result.out, kBanner + prompt + "\n");
            EXPECT_EQ(result.exit_code, 1);
            EXPECT_EQ(read_file(path("Track1.Wav")), "an older copy");
        }
    }
}

// The throughput times the copy loop alone: the clock is read after the
// prompt and the opening of the file, and again before the file is finished.
TEST_F(Extraction, TimesTheCopyLoopAloneNotThePromptNorTheFile) {
    std::ofstream(path("Track2.Wav")) << "an older copy";
    fake_key('y');
    const ChildResult result = grab({"g", "2"});
    ASSERT_EQ(result.exit_code, 0);
    const CallLog& log = call_log();
    std::vector<std::uint32_t> clock_at;
    for (std::uint32_t i = 0; i < log.count && i < kMaxRecordedCalls; ++i) {
        if (log.calls[i].kind == CallKind::clock) {
            clock_at.push_back(i);
        }
    }
    ASSERT_EQ(clock_at.size(), 2u);
    const auto is_read = [&](std::uint32_t i) {
        return log.calls[i].kind == CallKind::ioctl && log.calls[i].function == CDROMDISK_READLONG;
    };
    EXPECT_EQ(log.calls[clock_at[0] - 1].kind, CallKind::key_read); // the prompt's answer
    EXPECT_TRUE(is_read(clock_at[0] + 1));
    EXPECT_TRUE(is_read(clock_at[1] - 1));
    EXPECT_EQ(log.calls[clock_at[1] + 1].kind, CallKind::memory_free); // the write buffer, as the file is finished
}

// A name that is one of the image's own files is refused before the
// question is asked, and the file stays whole whatever key is waiting.
TEST_F(Extraction, NeverWritesAFileOfTheImage) {
    std::ofstream(path("Track1.Wav")) << "the image's own audio";
    fake_drive.image_file = "Track1.Wav";
    fake_key('y');
    const ChildResult result = grab({"g", "1"});
    EXPECT_EQ(result.out, kBanner + "Error: 'Track1.Wav' is a file of the disc image.\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(read_file(path("Track1.Wav")) == "the image's own audio") << "left whole";
    EXPECT_TRUE(reads_made().empty());
    const CallLog& log = call_log();
    for (std::uint32_t i = 0; i < log.count && i < kMaxRecordedCalls; ++i) {
        EXPECT_NE(log.calls[i].kind, CallKind::key_read) << "no question, no key read";
    }
}

TEST_F(Extraction, ADirectoryOfTheNameCannotBeReplaced) {
    ASSERT_TRUE(std::filesystem::create_directory(path("Track2.Wav")));
    fake_key('y');
    const ChildResult result = grab({"g", "2"});
    EXPECT_EQ(result.out, kBanner + "File 'Track2.Wav' already exist, Overwrite? (y/N) Yes\n\n"
                                    "Error: Could not open 'Track2.Wav' for writing.\n");
    EXPECT_EQ(result.exit_code, 1);
}

// A WAV this user may not create or replace says why on the line after.
// Root writes anything: the runs are made as an ordinary user.
TEST_F(Extraction, AFileThatMayNotBeWrittenSaysWhy) {
    struct Case {
        std::string kind;
        std::filesystem::perms folder;
        bool file_there; // a read-only Track1.Wav, replaced after a yes
        std::string reason;
    };
    const std::filesystem::perms read_only = std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read | std::filesystem::perms::others_exec;
    const Case cases[] = {
        {"a read-only folder", read_only, false, "Track1.Wav: permission denied: the folder may not be written\n"},
        {"a read-only file", std::filesystem::perms::all, true, "Track1.Wav: permission denied\n"},
    };
    for (const Case& c : cases) {
        directory = prepare_example_copy();
        std::string question;
        if (c.file_there) {
            std::ofstream(path("Track1.Wav")) << "kept";
            std::filesystem::permissions(path("Track1.Wav"), read_only & ~std::filesystem::perms::owner_exec &
                                                                 ~std::filesystem::perms::group_exec &
                                                                 ~std::filesystem::perms::others_exec);
            fake_key('y');
            question = "File 'Track1.Wav' already exist, Overwrite? (y/N) Yes\n\n";
        }
        std::filesystem::permissions(directory, c.folder);
        const ChildResult result = grab({"g", "1"}, [] {
            if (!drop_root()) {
                std::exit(99);
            }
        });
        std::filesystem::permissions(directory, std::filesystem::perms::all);
        EXPECT_EQ(result.out, kBanner + question + "Error: Could not open 'Track1.Wav' for writing.\n" + c.reason)
            << c.kind;
        EXPECT_EQ(result.exit_code, 1) << c.kind;
        if (c.file_there) {
            EXPECT_EQ(read_file(path("Track1.Wav")), "kept") << c.kind;
        }
    }
}

TEST_F(Extraction, RunsOutOfMemoryOrBufferPolitely) {
    fake_drive.refused_allocation = 28 * CDROM_RAW_SECTOR_BYTES;
    const ChildResult no_buffer = grab({"g", "2"});
    EXPECT_EQ(no_buffer.out, kBanner + "Error: Not enough memory.\n");
    EXPECT_EQ(no_buffer.exit_code, 1);
    EXPECT_FALSE(std::filesystem::exists(path("Track2.Wav")));

    insert_example_disc();
    fake_drive.refused_allocation = kWriteBufferBytes;
    const ChildResult unbuffered = grab({"g", "2"});
    EXPECT_EQ(unbuffered.out.substr(0, unbuffered.out.find("\n\nThruput")),
              kBanner + "Warning: Could not allocate enough memory for writebuffer.\n" + passes(2, 225, 555, 27));
    EXPECT_EQ(unbuffered.exit_code, 0);
    EXPECT_EQ(wave_problem(read_file(path("Track2.Wav")), pattern_bytes(225, 330)), "");

    insert_example_disc();
    fake_drive.refused_allocation = 5 * 5;
    const ChildResult no_table = grab({"t"});
    EXPECT_EQ(no_table.out, kBanner + "Error: Not enough memory.\n");
    EXPECT_EQ(no_table.exit_code, 1);
}

// No pass asks for more than the buffer holds, whatever the extent.
TEST_F(Extraction, BoundsEveryPassByTheBuffer) {
    // Track 1 before 00:02:00; track 2 starting after track 3.
    const FakeTrack tracks[] = {{0, 0, 0, 0}, {0, 20, 0, 0}, {0, 19, 74, 0}};
    fake_set_disc(1, 3, 0, 30, 0, tracks, 3);
    const ChildResult negative = grab({"g", "1"});
    EXPECT_EQ(negative.exit_code, 0);
    const std::vector<RecordedCall> reads = reads_made();
    ASSERT_EQ(reads.size(), (1500 + 26) / 27u);
    for (const RecordedCall& read : reads) {
        EXPECT_LE(read.parm[5] | read.parm[6] << 8, 27);
    }
    EXPECT_EQ(wave_problem(read_file(path("Track1.Wav")), pattern_bytes(-150, 1500)), "");

    const ChildResult backwards = grab({"g", "2"});
    EXPECT_EQ(backwards.exit_code, 0);
    EXPECT_TRUE(reads_made().empty());
    EXPECT_EQ(backwards.out.substr(0, backwards.out.find("\n\nThruput")),
              kBanner + "\r" + progress(2, 1350, -1, "954437:10"));
    EXPECT_EQ(wave_problem(read_file(path("Track2.Wav")), ""), "");
}

} // namespace
