// The POSIX drive layer, asked directly with packets as the driver gets them.
#include "platform/platform.h"
#include "tests/disc_images.h"
#include "tests/posix/child_process.h"
#include "tests/posix/system.h"
#include "tests/read_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr std::uint32_t kOpenMode = 0xE090;

struct Answer {
    APIRET status;
    std::uint32_t data_length;
};

class PosixDriver : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
        const std::string sheet = make_disc(directory, "disc", {"audio:225:dcp:4ch", "audio:330:pre", "mode1:195"});
        image = read_file(directory + "/disc.bin");
        std::uint32_t action = 0;
        ASSERT_EQ(DosOpen(sheet.c_str(), &drive, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR);
    }

    void TearDown() override {
        DosClose(drive);
    }

    Answer ask(std::uint32_t category, std::uint32_t function, const std::vector<std::uint8_t>& parm, void* data,
               std::uint32_t data_length) {
        std::vector<std::uint8_t> packet = parm;
        auto parm_length = static_cast<std::uint32_t>(packet.size());
        std::uint32_t data_in = data_length;
        const APIRET status = DosDevIOCtl(drive, category, function, packet.data(), parm_length, &parm_length, data,
                                          data_length, &data_in);
        return Answer{status, data_in};
    }

    std::string directory;
    std::string image;
    HFILE drive = 0;
};

const std::vector<std::uint8_t> kSignature = {'C', 'D', '0', '1'};

TEST_F(PosixDriver, AnswersTheDiscAndTrackRequests) {
    char driver[4] = {};
    EXPECT_EQ(ask(0x80, 0x61, kSignature, driver, 4).status, NO_ERROR);
    EXPECT_EQ(std::string(driver, 4), "CD01");
    EXPECT_EQ(ask(0x80, 0x40, kSignature, nullptr, 0).status, NO_ERROR);

    std::uint8_t disc[6] = {};
    EXPECT_EQ(ask(0x81, 0x61, kSignature, disc, 6).status, NO_ERROR);
    const std::uint8_t expected_disc[6] = {1, 3, 0, 12, 0, 0}; // lead-out 00:12:00, frame first
    EXPECT_EQ(std::memcmp(disc, expected_disc, 6), 0);

    const std::uint8_t expected_tracks[3][5] = {{0, 2, 0, 0, 0xA0}, {0, 5, 0, 0, 0x10}, {30, 9, 0, 0, 0x40}};
    for (std::uint8_t track = 1; track <= 3; ++track) {
        std::uint8_t entry[5] = {};
        EXPECT_EQ(ask(0x81, 0x62, {'C', 'D', '0', '1', track}, entry, 5).status, NO_ERROR);
        EXPECT_EQ(std::memcmp(entry, expected_tracks[track - 1], 5), 0) << "track " << int(track);
    }
    std::uint8_t entry[5] = {};
    EXPECT_EQ(ask(0x81, 0x62, {'C', 'D', '0', '1', 4}, entry, 5).status, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ask(0x81, 0x62, {'C', 'D', '0', '1', 0}, entry, 5).status, ERROR_INVALID_PARAMETER);
}

TEST_F(PosixDriver, ReadsWholeOrNotAtAll) {
    std::vector<std::uint8_t> buffer(28 * 2352, 0xA5);
    const Answer read = ask(IOCTL_CDROMDISK, CDROMDISK_READLONG, read_packet(27, 740), buffer.data(), 27 * 2352);
    ASSERT_EQ(read.status, ERROR_SECTOR_NOT_FOUND) << "crosses the lead-out at 750";
    EXPECT_EQ(read.data_length, 0u);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(28 * 2352, 0xA5)) << "nothing read";

    struct Refused {
        std::vector<std::uint8_t> packet;
        std::uint32_t length;
        APIRET status;
    };
    std::vector<std::uint8_t> cut = read_packet(1, 0);
    cut.resize(10);
    const Refused refused[] = {
        {read_packet(27, -1), 27 * 2352, ERROR_SECTOR_NOT_FOUND},
        {read_packet(1, 750), 2352, ERROR_SECTOR_NOT_FOUND},
        {read_packet(1, 0x7FFFFFFF), 2352, ERROR_SECTOR_NOT_FOUND},
        {read_packet(27, 0), 26 * 2352, ERROR_INVALID_PARAMETER}, // does not fit the length given
        {read_packet(2, 0), 2 * 2352 - 1, ERROR_INVALID_PARAMETER},
        {read_packet(1, 0, 1), 2352, ERROR_INVALID_PARAMETER}, // only logical sector numbers
        {cut, 2352, ERROR_INVALID_PARAMETER},
    };
    for (const Refused& r : refused) {
        std::fill(buffer.begin(), buffer.end(), 0xA5);
        const Answer answer = ask(IOCTL_CDROMDISK, CDROMDISK_READLONG, r.packet, buffer.data(), r.length);
        EXPECT_EQ(answer.status, r.status);
        EXPECT_EQ(answer.data_length, 0u);
        EXPECT_EQ(buffer, std::vector<std::uint8_t>(28 * 2352, 0xA5));
    }

    const Answer last = ask(IOCTL_CDROMDISK, CDROMDISK_READLONG, read_packet(6, 744), buffer.data(), 27 * 2352);
    ASSERT_EQ(last.status, NO_ERROR);
    EXPECT_EQ(last.data_length, 6u * 2352);
    EXPECT_TRUE(std::string(buffer.begin(), buffer.begin() + 6 * 2352) == image.substr(744 * 2352, 6 * 2352));
    EXPECT_EQ(buffer[6 * 2352], 0xA5) << "nothing written past the sectors read";
    EXPECT_EQ(ask(IOCTL_CDROMDISK, CDROMDISK_READLONG, read_packet(0, 0), buffer.data(), 27 * 2352).status, NO_ERROR);
}

// A read that fails partway through a sector delivers the sectors before
// it, never that one: a TOC track whose first piece ends 1470 samples in (2
// sectors and half the third) and whose second piece's file has shrunk since
// the open, so that the rest of the third sector cannot be read.
TEST(PosixDriverImage, ASectorReadInPartIsNotDelivered) {
    const std::string directory = make_temp_directory();
    const std::string first_piece(1470 * 4, '\x11');
    write_file(directory + "/a.raw", first_piece);
    write_file(directory + "/b.raw", std::string(10 * 2352, '\x22'));
    write_file(directory + "/disc.toc", "CD_DA\nTRACK AUDIO\nFILE \"a.raw\" 0\nFILE \"b.raw\" 0\n");
    HFILE drive = 0;
    std::uint32_t action = 0;
    ASSERT_EQ(DosOpen((directory + "/disc.toc").c_str(), &drive, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR);
    std::filesystem::resize_file(directory + "/b.raw", 0);
    std::vector<std::uint8_t> packet = read_packet(3, 0);
    std::vector<std::uint8_t> buffer(3 * 2352, 0xA5);
    auto parm_length = static_cast<std::uint32_t>(packet.size());
    auto data_length = static_cast<std::uint32_t>(buffer.size());
    EXPECT_EQ(DosDevIOCtl(drive, IOCTL_CDROMDISK, CDROMDISK_READLONG, packet.data(), parm_length, &parm_length,
                          buffer.data(), data_length, &data_length),
              ERROR_READ_FAULT);
    EXPECT_EQ(data_length, 2u * 2352);
    EXPECT_TRUE(std::string(buffer.begin(), buffer.begin() + 2 * 2352) == first_piece.substr(0, 2 * 2352));
    DosClose(drive);
}

// An image reads the same bytes every time, without a cache to flush, and
// has no C2 error pointers to give: not inside the disc, nor outside it.
TEST_F(PosixDriver, TrustsAnImagesReadsAndGivesNoC2Flags) {
    std::uint8_t caps[CDROM_READ_CAPS_LENGTH] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    const Answer answer = ask(IOCTL_CDROMDISK, CDROMDISK_GETREADCAPS, kSignature, caps, sizeof caps);
    EXPECT_EQ(answer.status, NO_ERROR);
    EXPECT_EQ(answer.data_length, 6u);
    const std::uint8_t expected[5] = {0, 0, 0, 0, READ_CAPS_STABLE};
    EXPECT_EQ(std::memcmp(caps, expected, 5), 0);
    EXPECT_EQ(ask(IOCTL_CDROMDISK, CDROMDISK_GETREADCAPS, kSignature, caps, 5).status, ERROR_INVALID_PARAMETER);

    std::vector<std::uint8_t> buffer(27 * 2353);
    for (const std::int32_t start : {0, 740, -1, 750}) {
        const Answer read = ask(IOCTL_CDROMDISK, CDROMDISK_READLONG_C2, read_packet(1, start), buffer.data(), 2353);
        EXPECT_EQ(read.status, ERROR_BAD_COMMAND) << start;
        EXPECT_EQ(read.data_length, 0u) << start;
    }
}

TEST_F(PosixDriver, RefusesWhatItDoesNotSpeak) {
    char area[8] = {};
    EXPECT_EQ(ask(0x80, 0x61, {'C', 'D', '0', '2'}, area, 4).status, ERROR_BAD_COMMAND);
    EXPECT_EQ(ask(0x80, 0x61, {'C', 'D', '0'}, area, 4).status, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ask(0x80, 0x61, kSignature, area, 3).status, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ask(0x81, 0x61, kSignature, area, 5).status, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ask(0x80, 0x99, kSignature, area, 8).status, ERROR_BAD_COMMAND);
    EXPECT_EQ(ask(0x82, 0x61, kSignature, area, 8).status, ERROR_INVALID_CATEGORY);
    std::uint32_t length = 4;
    std::uint32_t data_length = 4;
    std::uint8_t parm[4] = {'C', 'D', '0', '1'};
    EXPECT_EQ(DosDevIOCtl(drive + 1, 0x80, 0x61, parm, 4, &length, area, 4, &data_length), ERROR_INVALID_HANDLE);
}

TEST_F(PosixDriver, HoldsTheImageExclusively) {
    HFILE second = 0;
    std::uint32_t action = 0;
    const std::string sheet = directory + "/disc.cue";
    EXPECT_EQ(DosOpen(sheet.c_str(), &second, &action, 0, 0, 1, kOpenMode, nullptr), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(DosClose(drive), NO_ERROR);
    EXPECT_EQ(DosClose(drive), ERROR_INVALID_HANDLE);
    ASSERT_EQ(DosOpen(sheet.c_str(), &drive, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR);
}

// Every file a sheet names is held with it; a refused sheet leaves no
// descriptor open and says why.
TEST_F(PosixDriver, HoldsEveryFileOfASheetAndLeaksNoneWhenRefused) {
    const std::string split = make_disc(directory, "split", {"audio:20", "audio:30", "audio:40"}, {"--split"});
    const int before = open_descriptor_count();
    const int held = lock_file(directory + "/split-02.bin");
    ASSERT_GE(held, 0);
    HFILE second = 0;
    std::uint32_t action = 0;
    EXPECT_EQ(DosOpen(split.c_str(), &second, &action, 0, 0, 1, kOpenMode, nullptr), ERROR_SHARING_VIOLATION);
    EXPECT_STREQ(open_failure_reason(), "split.cue:4: \"split-02.bin\" is locked by another process");
    release_lock(held);
    std::ofstream(directory + "/split.cue", std::ios::app) << "FILE \"split-04.bin\" BINARY\n";
    EXPECT_EQ(DosOpen(split.c_str(), &second, &action, 0, 0, 1, kOpenMode, nullptr), ERROR_INVALID_DRIVE);
    EXPECT_STREQ(open_failure_reason(), "split.cue:10: no file \"split-04.bin\" beside the sheet");
    EXPECT_EQ(open_descriptor_count(), before);
    // A later open that succeeds has no reason to give.
    const std::string lone = directory + "/lone.bin";
    std::ofstream(lone) << std::string(2352, '\0');
    ASSERT_EQ(DosOpen(lone.c_str(), &second, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR);
    EXPECT_STREQ(open_failure_reason(), "");
    EXPECT_EQ(DosClose(second), NO_ERROR);
}

// A name that leads to nothing, a sheet's or a device's, says so on the
// line after the open's message.
TEST_F(PosixDriver, SaysWhenTheNameIsNotThere) {
    HFILE second = 0;
    std::uint32_t action = 0;
    const std::string missing = directory + "/albun.cue";
    EXPECT_EQ(DosOpen(missing.c_str(), &second, &action, 0, 0, 1, kOpenMode, nullptr), ERROR_INVALID_DRIVE);
    EXPECT_EQ(std::string(open_failure_reason()), missing + ": no such file");
    const std::string under_a_file = directory + "/disc.cue/disc.bin";
    EXPECT_EQ(DosOpen(under_a_file.c_str(), &second, &action, 0, 0, 1, kOpenMode, nullptr), ERROR_INVALID_DRIVE);
    EXPECT_EQ(std::string(open_failure_reason()), under_a_file + ": no such file");
    EXPECT_EQ(DosOpen("/dev/korvex-no-such-cd", &second, &action, 0, 0, 1, kOpenMode, nullptr), ERROR_INVALID_DRIVE);
    EXPECT_STREQ(open_failure_reason(), "/dev/korvex-no-such-cd: no such file");
}

// The files an open image reads, by their own names and any other: a link,
// a hard link. A copy of the same bytes, a name that is not there, another
// image's file, and any file once its image is closed are none.
TEST_F(PosixDriver, TellsTheFilesOfTheOpenImage) {
    const std::string flac = make_disc(directory, "album", {"audio:20", "audio:30"}, {"--flac"});
    const std::string wav = make_disc(directory, "split", {"audio:20", "audio:30"}, {"--wav", "--split"});
    HFILE album = 0;
    HFILE split = 0;
    std::uint32_t action = 0;
    ASSERT_EQ(DosOpen(flac.c_str(), &album, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR);
    ASSERT_EQ(DosOpen(wav.c_str(), &split, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR);
    std::filesystem::create_symlink(directory + "/disc.bin", directory + "/Track1.Wav");
    std::filesystem::create_hard_link(directory + "/disc.bin", directory + "/Track2.Wav");
    std::filesystem::copy_file(directory + "/disc.bin", directory + "/Track3.Wav");
    std::filesystem::create_symlink(directory + "/disc.cue", directory + "/Disc.cue");
    struct Case {
        HFILE handle;
        std::string name;
        bool of_image;
    };
    const Case cases[] = {
        {drive, "disc.cue", true},     {drive, "disc.bin", true},    {drive, "Track1.Wav", true},
        {drive, "Track2.Wav", true},   {drive, "Disc.cue", true},    {drive, "Track3.Wav", false},
        {drive, "Track4.Wav", false},  {drive, "album.flac", false}, {album, "album.flac", true},
        {album, "album.cue", true},    {album, "disc.bin", false},   {split, "split-01.wav", true},
        {split, "split-02.wav", true}, {split, "split.cue", true},   {split, "album.cue", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_image_file(c.handle, (directory + "/" + c.name).c_str()), c.of_image)
            << c.name << " of handle " << c.handle;
    }
    EXPECT_EQ(DosClose(album), NO_ERROR);
    EXPECT_EQ(DosClose(split), NO_ERROR);
    EXPECT_FALSE(is_image_file(album, flac.c_str())) << "closed again";
    EXPECT_FALSE(is_image_file(split, (directory + "/split-01.wav").c_str())) << "closed again";
}

// What this user may not read says so: a sheet as its files do, and a name
// in a folder that may not be searched. Root reads anything: the opens run
// as an ordinary user.
TEST_F(PosixDriver, SaysWhatMayNotBeRead) {
    const std::string closed = directory + "/closed";
    ASSERT_TRUE(std::filesystem::create_directory(closed));
    make_disc(directory, "sheet", {"audio:10"});
    make_disc(directory, "bin", {"audio:10"});
    make_disc(closed, "inside", {"audio:10"});
    // The ordinary user passes through the folder of the test's folders.
    std::filesystem::permissions(std::filesystem::path(directory).parent_path(),
                                 std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(directory, std::filesystem::perms::all);
    std::filesystem::permissions(directory + "/sheet.cue", std::filesystem::perms::none);
    std::filesystem::permissions(directory + "/bin.bin", std::filesystem::perms::none);
    std::filesystem::permissions(closed, std::filesystem::perms::none);
    const std::string names[] = {directory + "/sheet.cue", directory + "/bin.cue", closed + "/inside.cue"};
    const ChildResult result = run_in_child([&] {
        if (!drop_root()) {
            std::printf("still root");
            return 0;
        }
        for (const std::string& name : names) {
            HFILE handle = 0;
            std::uint32_t action = 0;
            const APIRET status = DosOpen(name.c_str(), &handle, &action, 0, 0, 1, kOpenMode, nullptr);
            std::printf("%u %s\n", static_cast<unsigned>(status), open_failure_reason());
        }
        return 0;
    });
    std::filesystem::permissions(closed, std::filesystem::perms::all);
    EXPECT_EQ(result.out, "5 sheet.cue: may not be read\n"
                          "5 bin.cue:1: \"bin.bin\" may not be read\n"
                          "5 " +
                              closed + "/inside.cue: permission denied\n");
}

// Between two sessions lie a lead-out and a lead-in: no sector there can be
// read, as on a disc, but the pregap before the next session's track can.
TEST_F(PosixDriver, ReadsNothingBetweenSessions) {
    make_disc(directory, "audio", {"audio:30"});
    make_disc(directory, "data", {"mode1:10"});
    const std::string sheet = directory + "/sessions.cue";
    std::ofstream(sheet) << "REM SESSION 01\nFILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                            "REM SESSION 02\nFILE \"data.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n";
    HFILE sessions = 0;
    std::uint32_t action = 0;
    ASSERT_EQ(DosOpen(sheet.c_str(), &sessions, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR);
    std::vector<std::uint8_t> buffer(2 * 2352);
    struct Case {
        std::int32_t start;
        APIRET status;
    };
    // Audio ends at 30; 11250 of lead-out and lead-in; the data track's pregap from 11280; its start at 11430.
    const Case cases[] = {{29, ERROR_SECTOR_NOT_FOUND},
                          {30, ERROR_SECTOR_NOT_FOUND},
                          {11279, ERROR_SECTOR_NOT_FOUND},
                          {11280, NO_ERROR},
                          {28, NO_ERROR}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> packet = read_packet(2, c.start);
        auto parm_length = static_cast<std::uint32_t>(packet.size());
        std::uint32_t data_length = 2 * 2352;
        EXPECT_EQ(DosDevIOCtl(sessions, IOCTL_CDROMDISK, CDROMDISK_READLONG, packet.data(), parm_length, &parm_length,
                              buffer.data(), data_length, &data_length),
                  c.status)
            << "from sector " << c.start;
    }
    EXPECT_EQ(DosClose(sessions), NO_ERROR);
}

// The flags of each track, as the track request answers them (four
// channels 0x80, data 0x40, copy permitted 0x20, pre-emphasis 0x10), from a
// CUE sheet's FLAGS and a TOC file's statements, the last one of a kind holding.
TEST_F(PosixDriver, AnswersTheFlagsEachSheetGivesItsTracks) {
    make_disc(directory, "flags", {"audio:4", "audio:4", "audio:4", "mode1:4"});
    std::ofstream(directory + "/flags.toc")
        << "CD_ROM\nTRACK AUDIO\nCOPY\nFOUR_CHANNEL_AUDIO\nFILE \"flags.bin\" SWAP 0 0:0:4\n"
           "TRACK AUDIO\nNO COPY\nPRE_EMPHASIS\nFILE \"flags.bin\" SWAP 0:0:4 0:0:4\n"
           "TRACK AUDIO\nCOPY\nPRE_EMPHASIS\nNO PRE_EMPHASIS\nFOUR_CHANNEL_AUDIO\nTWO_CHANNEL_AUDIO\n"
           "FILE \"flags.bin\" SWAP 0:0:8 0:0:4\nTRACK MODE1_RAW\nDATAFILE \"flags.bin\" #28224 0:0:4\n";
    std::ofstream(directory + "/flags.cue")
        << "FILE \"flags.bin\" BINARY\n  TRACK 01 AUDIO\n    FLAGS 4CH DCP\n    INDEX 01 00:00:00\n"
           "  TRACK 02 AUDIO\n    FLAGS PRE SCMS\n    INDEX 01 00:00:04\n  TRACK 03 AUDIO\n    FLAGS DCP\n"
           "    INDEX 01 00:00:08\n  TRACK 04 MODE1/2352\n    INDEX 01 00:00:12\n";
    struct Case {
        const char* sheet;
        std::uint8_t flags[4];
    };
    const Case cases[] = {{"flags.toc", {0xA0, 0x10, 0x20, 0x40}}, {"flags.cue", {0xA0, 0x10, 0x20, 0x40}}};
    for (const Case& c : cases) {
        HFILE sheet = 0;
        std::uint32_t action = 0;
        ASSERT_EQ(DosOpen((directory + "/" + c.sheet).c_str(), &sheet, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR)
            << open_failure_reason();
        for (std::uint8_t track = 1; track <= 4; ++track) {
            std::uint8_t parm[5] = {'C', 'D', '0', '1', track};
            std::uint8_t entry[5] = {};
            std::uint32_t parm_length = 5;
            std::uint32_t data_length = 5;
            EXPECT_EQ(DosDevIOCtl(sheet, IOCTL_CDROMAUDIO, CDROMAUDIO_GETAUDIOTRACK, parm, 5, &parm_length, entry, 5,
                                  &data_length),
                      NO_ERROR);
            EXPECT_EQ(entry[4], c.flags[track - 1]) << c.sheet << " track " << int(track);
        }
        EXPECT_EQ(DosClose(sheet), NO_ERROR);
    }
}

} // namespace
