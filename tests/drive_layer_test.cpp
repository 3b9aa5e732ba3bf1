// The POSIX drive layer on the simulated CD drive, preloaded into this test
// program: the statuses that the program's own reads never reach.
#include "platform/disc_arithmetic.h"
#include "platform/platform.h"
#include "platform/posix/drive/scsi/scsi_command.h"
#include "platform/posix/drive_dispatch.h"
#include "tests/read_packet.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kOpenMode = 0xE090;

// Puts the disc into this process's drive and opens it.
HFILE open_simulated(const SimulatedDrive& drive) {
    setenv("KORVEX_SIMDRIVE", drive.description.c_str(), 1);
    HFILE handle = 0;
    std::uint32_t action = 0;
    EXPECT_EQ(DosOpen(kDrivePath.c_str(), &handle, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR);
    return handle;
}

struct Answer {
    APIRET status;
    std::uint32_t data_length;
};

// A READLONG, or with `function` READLONG_C2 (a flag byte a sector after the
// sectors), of `count` sectors from `start`.
Answer read_sectors(HFILE handle, std::uint16_t count, std::int32_t start, std::vector<std::uint8_t>& buffer,
                    std::uint32_t function = CDROMDISK_READLONG) {
    std::vector<std::uint8_t> parm = read_packet(count, start);
    const std::size_t sector_bytes = CDROM_RAW_SECTOR_BYTES + (function == CDROMDISK_READLONG_C2 ? 1 : 0);
    buffer.assign(count * sector_bytes, 0);
    std::uint32_t parm_in = static_cast<std::uint32_t>(parm.size());
    std::uint32_t data_in = static_cast<std::uint32_t>(buffer.size());
    const APIRET status =
        DosDevIOCtl(handle, IOCTL_CDROMDISK, function, parm.data(), static_cast<std::uint32_t>(parm.size()), &parm_in,
                    buffer.data(), data_in, &data_in);
    return Answer{status, data_in};
}

// Whether every byte a read from `start` delivered is the disc's, sector for
// sector (the BIN holds the first session's sectors at their own numbers).
bool delivers_the_discs_bytes(const SimulatedDrive& drive, const std::vector<std::uint8_t>& buffer,
                              const Answer& answer, std::int32_t start) {
    const auto delivered = std::min<std::size_t>(answer.data_length, buffer.size());
    return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(delivered)) ==
           bin_sectors(drive, start, static_cast<long>(delivered / CDROM_RAW_SECTOR_BYTES));
}

// An Enhanced CD whose first session's lead-out begins at sector 4500.
const std::vector<std::string> kEnhancedTracks{"audio:2250", "audio:2250", "mode1:1000"};
const std::string kEnhancedToc =
    "track 1 0 0 1\ntrack 2 2250 0 1\ntrack 3 15900 4 2\nlead-out 1 4500\nlead-out 2 16900\n";

TEST(DriveLayer, AReadIntoTheGapBetweenSessionsIsSectorNotFound) {
    const SimulatedDrive drive = simulate_drive(kEnhancedTracks, kEnhancedToc);
    const HFILE handle = open_simulated(drive);
    std::vector<std::uint8_t> buffer;
    // 10 sectors before the lead-out are read; the 11th lies in no track.
    const Answer across = read_sectors(handle, 27, 4490, buffer);
    EXPECT_EQ(across.status, ERROR_SECTOR_NOT_FOUND);
    EXPECT_EQ(across.data_length, 10u * CDROM_RAW_SECTOR_BYTES);
    EXPECT_TRUE(delivers_the_discs_bytes(drive, buffer, across, 4490));
    EXPECT_EQ(read_sectors(handle, 1, 10000, buffer).status, ERROR_SECTOR_NOT_FOUND);
    DosClose(handle);
}

TEST(DriveLayer, AnswersWhereEachTracksSessionEnds) {
    const SimulatedDrive drive = simulate_drive(kEnhancedTracks, kEnhancedToc);
    const HFILE handle = open_simulated(drive);
    const struct {
        std::uint8_t track;
        std::uint8_t lead_out[4]; // frame, second, minute, 0
    } cases[] = {
        {1, {0, 2, 1, 0}},   // sector 4500: 4650 frames, 01:02:00
        {2, {0, 2, 1, 0}},   //
        {3, {25, 47, 3, 0}}, // sector 16900: 17050 frames, 03:47:25
    };
    for (const auto& c : cases) {
        std::uint8_t parm[5] = {'C', 'D', '0', '1', c.track};
        std::uint8_t answer[4] = {};
        std::uint32_t parm_in = sizeof parm;
        std::uint32_t data_in = sizeof answer;
        EXPECT_EQ(DosDevIOCtl(handle, IOCTL_CDROMAUDIO, CDROMAUDIO_GETSESSIONEND, parm, sizeof parm, &parm_in, answer,
                              sizeof answer, &data_in),
                  NO_ERROR);
        EXPECT_EQ(std::memcmp(answer, c.lead_out, 4), 0) << int(c.track);
    }
    DosClose(handle);
}

// The Enhanced CD's sessions where the numbers meet exactly. Track 3 starts
// the last session at 15900, so it is in that session whether the full TOC
// says so or the start of the last session alone; the first session's
// lead-out may lie at that very sector, but not at the start of its own last
// track (2250), which leaves the full TOC untaken: 11400 before 15900.
TEST(DriveLayer, GroupsTracksIntoSessionsAtTheExactBoundaries) {
    const struct {
        const char* knobs;
        std::int32_t first_lead_out;
    } cases[] = {
        {"", 4500},
        {"no-full-toc\n", 4500},
        {"no-lead-out-points\n", 4500},
        {"a2 1 15900\n", 15900},
        {"a2 1 2250\n", 4500},
    };
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(kEnhancedTracks, kEnhancedToc + c.knobs);
        const HFILE handle = open_simulated(drive);
        const OpenDrive* open = drive_for_handle(handle);
        ASSERT_NE(open, nullptr) << c.knobs;
        EXPECT_EQ(open->layout.sessions, 2) << c.knobs;
        const int sessions[] = {1, 1, 2};
        for (int t = 1; t <= 3; ++t) {
            EXPECT_EQ(open->layout.tracks[t].session, sessions[t - 1]) << c.knobs << "track " << t;
        }
        EXPECT_EQ(open->layout.session_lead_out[1], c.first_lead_out) << c.knobs;
        EXPECT_EQ(open->layout.session_lead_out[2], 16900) << c.knobs;
        DosClose(handle);
    }
}

// The drive's answer to a READ CD that asks for CD-DA sectors of a data
// track, and to the same read for sectors of any type.
TEST(DriveLayer, ADataSectorAskedForAsAudioIsAnIllegalMode) {
    const SimulatedDrive drive = simulate_drive(kEnhancedTracks, kEnhancedToc);
    const HFILE handle = open_simulated(drive);
    const OpenDrive* open = drive_for_handle(handle);
    ASSERT_NE(open, nullptr);
    const struct {
        std::uint8_t sector_type; // byte 1 of READ CD
        bool good;
        Sense sense;
        std::uint32_t moved;
    } cases[] = {{0x04, false, {0x5, 0x64, 0x00, true, 15900}, 0},
                 {0x00, true, {0, 0, 0, false, 0}, CDROM_RAW_SECTOR_BYTES}};
    for (const auto& c : cases) {
        // READ CD of sector 15900, the data track's first, whole (0xF8).
        const std::uint8_t cdb[12] = {0xBE, c.sector_type, 0, 0, 0x3E, 0x1C, 0, 0, 1, 0xF8, 0, 0};
        std::vector<std::uint8_t> buffer(CDROM_RAW_SECTOR_BYTES);
        const CommandResult result = run_read_command(open->hold_fd, cdb, 12, buffer.data(), CDROM_RAW_SECTOR_BYTES);
        EXPECT_TRUE(result.sent);
        EXPECT_EQ(result.good, c.good) << int(c.sector_type);
        EXPECT_EQ(result.sense.key, c.sense.key);
        EXPECT_EQ(result.sense.code, c.sense.code);
        EXPECT_EQ(result.sense.info_valid, c.sense.info_valid); // the sector at fault, from the sense data
        EXPECT_EQ(result.sense.information, c.sense.information);
        EXPECT_EQ(result.moved, c.moved);
    }
    DosClose(handle);
}

// The sense data of a READ CD of sector 1600 that fails with a medium error,
// in each shape the simulated drive gives it: what the drive layer makes of
// its key, codes and the sector it names.
TEST(DriveLayer, ReadsTheSenseDataOfEachShape) {
    const struct {
        const char* knobs;
        bool info_valid;
        std::uint32_t information;
    } cases[] = {
        {"", true, 1600},
        {"unnamed-errors\n", false, 0},
        {"invalid-information\n", false, 0},        // the field holds 1601, VALID clear
        {"information-past-command\n", true, 1601}, // the first sector after the command
        {"descriptor-sense\n", true, 1600},
        {"descriptor-sense\ninvalid-information\n", false, 0},
        {"descriptor-sense\nwide-information\n", false, 0}, // 2^32 + 1601 is no sector
    };
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(kEnhancedTracks, kEnhancedToc + "medium-error 1600\n" + c.knobs);
        const HFILE handle = open_simulated(drive);
        const OpenDrive* open = drive_for_handle(handle);
        ASSERT_NE(open, nullptr);
        // READ CD of sector 1600 (0x640), one sector, whole.
        const std::uint8_t cdb[12] = {0xBE, 0, 0, 0, 0x06, 0x40, 0, 0, 1, 0xF8, 0, 0};
        std::vector<std::uint8_t> buffer(CDROM_RAW_SECTOR_BYTES);
        const CommandResult result = run_read_command(open->hold_fd, cdb, 12, buffer.data(), CDROM_RAW_SECTOR_BYTES);
        EXPECT_TRUE(result.sent) << c.knobs;
        EXPECT_FALSE(result.good) << c.knobs;
        EXPECT_EQ(result.sense.key, 0x3) << c.knobs;
        EXPECT_EQ(result.sense.code, 0x11) << c.knobs;
        EXPECT_EQ(result.sense.qualifier, 0x00) << c.knobs;
        EXPECT_EQ(result.sense.info_valid, c.info_valid) << c.knobs;
        EXPECT_EQ(result.sense.information, c.information) << c.knobs;
        DosClose(handle);
    }
}

// A read of 27 sectors from 1581 over a bad sector at 1600 delivers the 19
// sectors before it as the disc holds them, and the medium error, whatever
// shape the sense data takes and whether or not the residue tells.
TEST(DriveLayer, AFailedReadDeliversOnlyWhatTheDriveRead) {
    for (const char* naming :
         {"", "unnamed-errors\n", "invalid-information\n", "information-past-command\n", "descriptor-sense\n",
          "descriptor-sense\ninvalid-information\n", "descriptor-sense\nwide-information\n"}) {
        for (const char* residue : {"", "no-residue-on-error\n"}) {
            const std::string knobs = std::string("medium-error 1600\n") + naming + residue;
            const SimulatedDrive drive = simulate_drive(kEnhancedTracks, kEnhancedToc + knobs);
            const HFILE handle = open_simulated(drive);
            std::vector<std::uint8_t> buffer;
            const Answer answer = read_sectors(handle, 27, 1581, buffer);
            EXPECT_EQ(answer.status, ERROR_CRC) << knobs;
            EXPECT_EQ(answer.data_length, 19u * CDROM_RAW_SECTOR_BYTES) << knobs;
            EXPECT_TRUE(delivers_the_discs_bytes(drive, buffer, answer, 1581)) << knobs;
            DosClose(handle);
        }
    }
}

// A drive that answers GOOD and moves nothing (here from sector 1600 on)
// has not read: the sectors before it and a medium error, not a loop
// asking for the same sector again.
TEST(DriveLayer, AGoodReadThatMovedNothingIsAMediumError) {
    const SimulatedDrive drive = simulate_drive(kEnhancedTracks, kEnhancedToc + "empty-read 1600\n");
    const HFILE handle = open_simulated(drive);
    std::vector<std::uint8_t> buffer;
    const Answer from_before = read_sectors(handle, 27, 1581, buffer);
    EXPECT_EQ(from_before.status, ERROR_CRC);
    EXPECT_EQ(from_before.data_length, 19u * CDROM_RAW_SECTOR_BYTES);
    EXPECT_TRUE(delivers_the_discs_bytes(drive, buffer, from_before, 1581));
    const Answer at_it = read_sectors(handle, 1, 1600, buffer);
    EXPECT_EQ(at_it.status, ERROR_CRC);
    EXPECT_EQ(at_it.data_length, 0u);
    DosClose(handle);
}

// The status of each kind of sense data, as README's table lists them.
TEST(DriveLayer, StatusesFollowTheSenseData) {
    const struct {
        Sense sense;
        APIRET status;
    } cases[] = {
        {{0x2, 0x04, 0x01}, ERROR_NOT_READY},        // becoming ready
        {{0x2, 0x3A, 0x02}, ERROR_NOT_READY},        // no disc, tray open
        {{0x6, 0x28, 0x00}, ERROR_NOT_READY},        // disc changed
        {{0x3, 0x11, 0x00}, ERROR_CRC},              // unrecovered read error
        {{0x3, 0x02, 0x00}, ERROR_CRC},              // no seek complete
        {{0x4, 0x44, 0x00}, ERROR_GEN_FAILURE},      // hardware failure
        {{0x5, 0x21, 0x00}, ERROR_SECTOR_NOT_FOUND}, // logical block out of range
        {{0x5, 0x63, 0x00}, ERROR_SECTOR_NOT_FOUND}, // end of user area
        {{0x5, 0x64, 0x00}, ERROR_READ_FAULT},       // illegal mode for this track
        {{0x5, 0x24, 0x00}, ERROR_BAD_COMMAND},      // invalid field in the command
        {{0x5, 0x20, 0x00}, ERROR_BAD_COMMAND},      // invalid operation code
        {{0x5, 0x30, 0x00}, ERROR_GEN_FAILURE},      // incompatible medium
        {{0x0, 0x00, 0x00}, ERROR_CRC},              // a failure without sense data
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_of_sense(c.sense), c.status)
            << int(c.sense.key) << "/" << int(c.sense.code) << "/" << int(c.sense.qualifier);
    }
}

// An audio CD of two tracks, its lead-out at sector 4500.
const std::vector<std::string> kAudioTracks{"audio:2250", "audio:2250"};
const std::string kAudioToc = "track 1 0 0 1\ntrack 2 2250 0 1\nlead-out 1 4500\n";

// The bytes of sectors [first, first + count) of a read's buffer.
std::string sectors_read(const std::vector<std::uint8_t>& buffer, std::size_t first, std::size_t count) {
    const auto from = buffer.begin() + static_cast<std::ptrdiff_t>(first * CDROM_RAW_SECTOR_BYTES);
    return std::string(from, from + static_cast<std::ptrdiff_t>(count * CDROM_RAW_SECTOR_BYTES));
}

const std::string kSilentSector(CDROM_RAW_SECTOR_BYTES, '\0');

// One of the drive's counts so far: an open and close of the drive's path
// has it write them out.
long long count_so_far(const SimulatedDrive& drive, const std::string& name) {
    const int fd = open(kDrivePath.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    close(fd);
    return drive_count(drive, name);
}

struct Caps {
    APIRET status;
    std::uint32_t cache_bytes;
    std::uint8_t flags;
};

Caps read_caps(HFILE handle) {
    std::uint8_t parm[4] = {'C', 'D', '0', '1'};
    std::uint8_t answer[CDROM_READ_CAPS_LENGTH] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    std::uint32_t parm_in = sizeof parm;
    std::uint32_t data_in = sizeof answer;
    const APIRET status = DosDevIOCtl(handle, IOCTL_CDROMDISK, CDROMDISK_GETREADCAPS, parm, sizeof parm, &parm_in,
                                      answer, sizeof answer, &data_in);
    EXPECT_EQ(data_in, status == NO_ERROR ? CDROM_READ_CAPS_LENGTH : 0u);
    return Caps{status, load_le32(answer), answer[4]};
}

// The capabilities page's C2 bit and buffer size, and nothing from a node
// that takes no commands; the page is asked for once however often the
// caps are.
TEST(DriveLayer, TheReadCapsComeFromTheCapabilitiesPage) {
    const struct {
        const char* knobs;
        std::uint32_t cache_bytes;
        std::uint8_t flags;
    } cases[] = {
        {"", 0, READ_CAPS_C2_POINTERS},
        {"c2-unsupported\n", 0, 0},
        {"cache 1000\n", 2296 * 1024, READ_CAPS_C2_POINTERS}, // 1000 * 2352 / 1024 = 2296 KiB
        {"cache 446\nc2-unsupported\n", 1024 * 1024, 0},      // 446 * 2352 / 1024 = 1024 KiB
        {"block-descriptor\ncache 1000\n", 2296 * 1024, READ_CAPS_C2_POINTERS},
        {"block-descriptor\nc2-unsupported\n", 0, 0},
        {"no-sg-io\ncache 1000\n", 0, 0},
    };
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(kAudioTracks, kAudioToc + c.knobs);
        const HFILE handle = open_simulated(drive);
        const long long before = count_so_far(drive, "commands");
        for (int ask = 0; ask < 3; ++ask) {
            const Caps caps = read_caps(handle);
            EXPECT_EQ(caps.status, NO_ERROR) << c.knobs;
            EXPECT_EQ(caps.cache_bytes, c.cache_bytes) << c.knobs;
            EXPECT_EQ(caps.flags, c.flags) << c.knobs;
        }
        const long long mode_senses = std::string(c.knobs).find("no-sg-io") == std::string::npos ? 1 : 0;
        EXPECT_EQ(count_so_far(drive, "commands") - before, mode_senses) << c.knobs;
        DosClose(handle);
    }
}

// Sectors 98 to 107 read with C2 flags, twice: a sector whose first
// reading is wrong and flagged, one always wrong and flagged the same way,
// one whose first reading is wrong without a flag; from a drive that gives
// the C2 pointers alone (`form` empty), or only with their block error byte.
void flags_the_sectors_the_drive_flags(const std::string& form) {
    SCOPED_TRACE(form);
    const SimulatedDrive drive =
        simulate_drive(kAudioTracks, kAudioToc + form + "c2-wrong-reads 100 1\nc2-fixed 102\nwrong-reads 104 1\n");
    const HFILE handle = open_simulated(drive);
    const std::uint8_t first_flags[10] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0};
    const std::uint8_t second_flags[10] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> first;
    const Answer answer = read_sectors(handle, 10, 98, first, CDROMDISK_READLONG_C2);
    EXPECT_EQ(answer.status, NO_ERROR);
    EXPECT_EQ(answer.data_length, 10u * (CDROM_RAW_SECTOR_BYTES + 1));
    EXPECT_EQ(std::memcmp(first.data() + 10 * CDROM_RAW_SECTOR_BYTES, first_flags, 10), 0);
    for (std::size_t i : {0, 1, 3, 5, 7, 8, 9}) {
        EXPECT_TRUE(sectors_read(first, i, 1) == bin_sectors(drive, 98 + static_cast<long>(i), 1)) << i;
    }
    for (std::size_t i : {2, 4, 6}) {
        EXPECT_TRUE(sectors_read(first, i, 1) != bin_sectors(drive, 98 + static_cast<long>(i), 1)) << i;
    }
    // The flags too must fit the data packet.
    std::uint8_t parm[14] = {'C', 'D', '0', '1', 0, 10, 0, 98};
    std::uint32_t parm_in = sizeof parm;
    std::uint32_t data_in = 10 * (CDROM_RAW_SECTOR_BYTES + 1) - 1;
    EXPECT_EQ(DosDevIOCtl(handle, IOCTL_CDROMDISK, CDROMDISK_READLONG_C2, parm, sizeof parm, &parm_in, first.data(),
                          data_in, &data_in),
              ERROR_INVALID_PARAMETER);
    std::vector<std::uint8_t> second;
    EXPECT_EQ(read_sectors(handle, 10, 98, second, CDROMDISK_READLONG_C2).status, NO_ERROR);
    EXPECT_EQ(std::memcmp(second.data() + 10 * CDROM_RAW_SECTOR_BYTES, second_flags, 10), 0);
    EXPECT_TRUE(sectors_read(second, 2, 1) == bin_sectors(drive, 100, 1));
    EXPECT_EQ(sectors_read(second, 4, 1), sectors_read(first, 4, 1)); // the fixed wrong reading
    EXPECT_TRUE(sectors_read(second, 6, 1) == bin_sectors(drive, 104, 1));
    DosClose(handle);
}

TEST(DriveLayer, AReadWithC2FlagsFlagsTheSectorsTheDriveFlags) {
    flags_the_sectors_the_drive_flags("");
    flags_the_sectors_the_drive_flags("c2-with-block-error\n");
}

// A drive whose page says it gives C2 pointers and that refuses the field:
// ERROR_BAD_COMMAND, the refusal kept (no more commands for a C2 read, the
// caps say none) and plain reads still whole commands. A drive whose page
// says none is not asked.
TEST(DriveLayer, ADriveThatRefusesC2PointersIsNotAskedAgain) {
    const SimulatedDrive drive = simulate_drive(kAudioTracks, kAudioToc + "no-c2\n");
    const HFILE handle = open_simulated(drive);
    std::vector<std::uint8_t> buffer;
    EXPECT_EQ(read_caps(handle).flags, READ_CAPS_C2_POINTERS);
    EXPECT_EQ(read_sectors(handle, 27, 100, buffer, CDROMDISK_READLONG_C2).status, ERROR_BAD_COMMAND);
    const long long refused = count_so_far(drive, "read-commands");
    EXPECT_EQ(read_sectors(handle, 27, 100, buffer, CDROMDISK_READLONG_C2).status, ERROR_BAD_COMMAND);
    EXPECT_EQ(read_caps(handle).flags, 0);
    EXPECT_EQ(count_so_far(drive, "read-commands"), refused);
    const Answer plain = read_sectors(handle, 27, 100, buffer);
    EXPECT_EQ(plain.status, NO_ERROR);
    EXPECT_TRUE(sectors_read(buffer, 0, 27) == bin_sectors(drive, 100, 27));
    EXPECT_EQ(count_so_far(drive, "read-commands"), refused + 1);
    DosClose(handle);

    const SimulatedDrive without = simulate_drive(kAudioTracks, kAudioToc + "c2-unsupported\n");
    const HFILE other = open_simulated(without);
    EXPECT_EQ(read_sectors(other, 27, 100, buffer, CDROMDISK_READLONG_C2).status, ERROR_BAD_COMMAND);
    EXPECT_EQ(count_so_far(without, "read-commands"), 0);
    DosClose(other);
}

// A drive that moves at most 48000 bytes a command and tells so only in its
// residue: 20 sectors and 960 bytes of the 21st, or, with C2 pointers (2646
// bytes a sector), 18 and 366 bytes of the 19th. The part sector is not
// taken as delivered: it is asked for again, and every sector of the read
// comes whole, its bytes the disc's and its flag clear.
TEST(DriveLayer, ASectorMovedInPartIsAskedForAgain) {
    const SimulatedDrive drive = simulate_drive(kAudioTracks, kAudioToc + "partial-transfer 48000\n");
    const HFILE handle = open_simulated(drive);
    for (const std::uint32_t function : {CDROMDISK_READLONG, CDROMDISK_READLONG_C2}) {
        std::vector<std::uint8_t> buffer;
        const Answer answer = read_sectors(handle, 27, 100, buffer, function);
        EXPECT_EQ(answer.status, NO_ERROR) << function;
        EXPECT_TRUE(sectors_read(buffer, 0, 27) == bin_sectors(drive, 100, 27)) << function;
        if (function == CDROMDISK_READLONG_C2) {
            EXPECT_EQ(answer.data_length, 27u * (CDROM_RAW_SECTOR_BYTES + 1));
            const auto flags = buffer.begin() + 27 * CDROM_RAW_SECTOR_BYTES;
            EXPECT_EQ(std::count(flags, flags + 27, 0), 27) << "no sector flagged";
        }
    }
    DosClose(handle);
}

// Reads before sector 0 and from the lead-out at 4500 on go to the drive,
// from 00:00:00 (sector -150) to 150 sectors past the lead-out; the drive
// reads them as silence where it can, else they are sectors not found.
TEST(DriveLayer, ReadsOutsideTheDiscGoToTheDrive) {
    const struct {
        const char* knobs;
        std::int32_t start;
        std::uint16_t count;
        APIRET status;
        std::uint32_t sectors; // delivered, all silent
    } cases[] = {
        {"", -1, 1, ERROR_SECTOR_NOT_FOUND, 0},
        {"", 4500, 1, ERROR_SECTOR_NOT_FOUND, 0},
        {"lead-in-readable\n", -1, 1, NO_ERROR, 1},
        {"lead-in-readable\n", -150, 27, NO_ERROR, 27},
        {"lead-in-readable\n", -151, 1, ERROR_SECTOR_NOT_FOUND, 0}, // before 00:00:00
        {"lead-out-readable 20\n", 4500, 20, NO_ERROR, 20},
        {"lead-out-readable 20\n", 4515, 10, ERROR_SECTOR_NOT_FOUND, 5},
        {"lead-out-readable 200\n", 4649, 1, NO_ERROR, 1},
        {"lead-out-readable 200\n", 4650, 1, ERROR_SECTOR_NOT_FOUND, 0}, // past the bound
    };
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(kAudioTracks, kAudioToc + c.knobs);
        const HFILE handle = open_simulated(drive);
        std::vector<std::uint8_t> buffer;
        const Answer answer = read_sectors(handle, c.count, c.start, buffer);
        EXPECT_EQ(answer.status, c.status) << c.knobs << c.start;
        EXPECT_EQ(answer.data_length, c.sectors * CDROM_RAW_SECTOR_BYTES) << c.knobs << c.start;
        for (std::size_t i = 0; i < c.sectors; ++i) {
            EXPECT_TRUE(sectors_read(buffer, i, 1) == kSilentSector) << c.knobs << c.start << " " << i;
        }
        DosClose(handle);
    }
}

// A node that takes no SG_IO is read through libcdio, whose reads outside
// the disc fail with no status to tell why: such a drive is asked only for
// the disc's own sectors, from 0 to the lead-out at 4500, even where it
// could read the lead-in and past the lead-out.
TEST(DriveLayer, ANodeWithoutPassThroughIsAskedOnlyForTheDiscsOwnSectors) {
    const struct {
        std::int32_t start;
        std::uint16_t count;
        APIRET status;
        std::uint32_t sectors; // delivered
    } cases[] = {
        {-1, 1, ERROR_SECTOR_NOT_FOUND, 0},
        {-150, 27, ERROR_SECTOR_NOT_FOUND, 0},
        {4500, 1, ERROR_SECTOR_NOT_FOUND, 0},
        {4499, 2, ERROR_SECTOR_NOT_FOUND, 0}, // its last sector and one past the lead-out
        {4499, 1, NO_ERROR, 1},
        {0, 27, NO_ERROR, 27},
    };
    const SimulatedDrive drive =
        simulate_drive(kAudioTracks, kAudioToc + "no-sg-io\nlead-in-readable\nlead-out-readable 20\n");
    const HFILE handle = open_simulated(drive);
    for (const auto& c : cases) {
        std::vector<std::uint8_t> buffer;
        const Answer answer = read_sectors(handle, c.count, c.start, buffer);
        EXPECT_EQ(answer.status, c.status) << c.start;
        EXPECT_EQ(answer.data_length, c.sectors * CDROM_RAW_SECTOR_BYTES) << c.start;
        if (c.sectors > 0) {
            EXPECT_TRUE(sectors_read(buffer, 0, c.sectors) == bin_sectors(drive, c.start, c.sectors)) << c.start;
        }
    }
    DosClose(handle);
}

// A read from sector -5 failing at sector 2: the 7 sectors before it, found
// from the sense data at once rather than by halving.
TEST(DriveLayer, AReadFromTheLeadInFailingAfterSectorZeroKeepsWhatItRead) {
    const SimulatedDrive drive = simulate_drive(kAudioTracks, kAudioToc + "lead-in-readable\nmedium-error 2\n");
    const HFILE handle = open_simulated(drive);
    std::vector<std::uint8_t> buffer;
    const Answer answer = read_sectors(handle, 27, -5, buffer);
    EXPECT_EQ(answer.status, ERROR_CRC);
    EXPECT_EQ(answer.data_length, 7u * CDROM_RAW_SECTOR_BYTES);
    EXPECT_TRUE(sectors_read(buffer, 0, 5) == std::string(5 * CDROM_RAW_SECTOR_BYTES, '\0'));
    EXPECT_TRUE(sectors_read(buffer, 5, 2) == bin_sectors(drive, 0, 2));
    EXPECT_EQ(count_so_far(drive, "read-commands"), 2); // the 27, then sector 2 alone
    DosClose(handle);
}

// A drive with a read offset of N samples gives, for sector s, the disc's
// samples from s * 588 - N on: the BIN's bytes from s * 2352 - 4N, silence
// before sector 0.
TEST(DriveLayer, ADrivesReadOffsetShiftsItsSamples) {
    const std::string bin = read_file(simulate_drive(kAudioTracks, "").bin);
    const struct {
        const char* knobs;
        std::int32_t start;
        std::int64_t from; // the BIN's byte where the read's first lies
    } cases[] = {
        {"read-offset 6\n", 10, 10 * 2352 - 24},
        {"read-offset -6\n", 10, 10 * 2352 + 24},
        {"read-offset 588\n", 10, 9 * 2352},
        {"read-offset -1000\n", 2000, 2000 * 2352 + 4000},
        {"read-offset 6\n", 0, -24},
        {"lead-in-readable\nread-offset -600\n", -1, -2352 + 2400},
    };
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(kAudioTracks, kAudioToc + c.knobs);
        const HFILE handle = open_simulated(drive);
        std::vector<std::uint8_t> buffer;
        ASSERT_EQ(read_sectors(handle, 2, c.start, buffer).status, NO_ERROR) << c.knobs;
        const std::size_t zeros = c.from < 0 ? static_cast<std::size_t>(-c.from) : 0;
        const std::string expected =
            std::string(zeros, '\0') + bin.substr(static_cast<std::size_t>(c.from + static_cast<std::int64_t>(zeros)),
                                                  2 * CDROM_RAW_SECTOR_BYTES - zeros);
        EXPECT_TRUE(sectors_read(buffer, 0, 2) == expected) << c.knobs;
        DosClose(handle);
    }
}

// wrong-reads 50 K: the first K readings wrong, each unlike the one before,
// then the disc's bytes; K = 0: wrong every time.
TEST(DriveLayer, WrongReadingsComeAsOftenAsTheDriveIsSet) {
    for (const int wrong : {0, 1, 2}) {
        const SimulatedDrive drive =
            simulate_drive(kAudioTracks, kAudioToc + "wrong-reads 50 " + std::to_string(wrong));
        const HFILE handle = open_simulated(drive);
        std::string before;
        for (int reading = 1; reading <= 4; ++reading) {
            std::vector<std::uint8_t> buffer;
            ASSERT_EQ(read_sectors(handle, 1, 50, buffer).status, NO_ERROR);
            const bool right = wrong > 0 && reading > wrong;
            EXPECT_EQ(sectors_read(buffer, 0, 1) == bin_sectors(drive, 50, 1), right) << wrong << " " << reading;
            if (!right) {
                EXPECT_TRUE(sectors_read(buffer, 0, 1) != before) << wrong << " " << reading;
            }
            before = sectors_read(buffer, 0, 1);
        }
        DosClose(handle);
        EXPECT_EQ(disc_reads_of(drive, 50), 4);
    }
}

// A drive caching the 100 sectors last read: sector 50 read again after 99
// others comes from the cache, the same wrong reading, and that read keeps it
// there (a cache of the disc's last 100 readings would drop it at the next
// sector read); once 100 others are read after it, it comes from the disc.
TEST(DriveLayer, ADrivesCacheAnswersWithItsLastReading) {
    const SimulatedDrive drive = simulate_drive(kAudioTracks, kAudioToc + "cache 100\nwrong-reads 50 1\n");
    const HFILE handle = open_simulated(drive);
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> buffer;
    ASSERT_EQ(read_sectors(handle, 1, 50, first).status, NO_ERROR);
    EXPECT_TRUE(sectors_read(first, 0, 1) != bin_sectors(drive, 50, 1));
    ASSERT_EQ(read_sectors(handle, 1, 50, buffer).status, NO_ERROR);
    EXPECT_TRUE(sectors_read(buffer, 0, 1) == sectors_read(first, 0, 1));
    ASSERT_EQ(read_sectors(handle, 27, 200, buffer).status, NO_ERROR);
    ASSERT_EQ(read_sectors(handle, 27, 227, buffer).status, NO_ERROR);
    ASSERT_EQ(read_sectors(handle, 27, 254, buffer).status, NO_ERROR);
    ASSERT_EQ(read_sectors(handle, 18, 281, buffer).status, NO_ERROR); // 99 others
    ASSERT_EQ(read_sectors(handle, 1, 50, buffer).status, NO_ERROR);
    EXPECT_TRUE(sectors_read(buffer, 0, 1) == sectors_read(first, 0, 1));
    EXPECT_EQ(count_so_far(drive, "read-commands"), 7);
    EXPECT_EQ(disc_reads_of(drive, 50), 1);
    ASSERT_EQ(read_sectors(handle, 1, 299, buffer).status, NO_ERROR); // the 100th since the disc gave 50
    ASSERT_EQ(read_sectors(handle, 1, 50, buffer).status, NO_ERROR);
    EXPECT_TRUE(sectors_read(buffer, 0, 1) == sectors_read(first, 0, 1)) << "one other read since it was";
    ASSERT_EQ(read_sectors(handle, 27, 300, buffer).status, NO_ERROR);
    ASSERT_EQ(read_sectors(handle, 27, 327, buffer).status, NO_ERROR);
    ASSERT_EQ(read_sectors(handle, 27, 354, buffer).status, NO_ERROR);
    ASSERT_EQ(read_sectors(handle, 18, 381, buffer).status, NO_ERROR); // 99 others
    ASSERT_EQ(read_sectors(handle, 1, 50, buffer).status, NO_ERROR);
    EXPECT_TRUE(sectors_read(buffer, 0, 1) == sectors_read(first, 0, 1)) << "99 others read since it was";
    ASSERT_EQ(read_sectors(handle, 27, 400, buffer).status, NO_ERROR);
    ASSERT_EQ(read_sectors(handle, 27, 427, buffer).status, NO_ERROR);
    ASSERT_EQ(read_sectors(handle, 27, 454, buffer).status, NO_ERROR);
    ASSERT_EQ(read_sectors(handle, 19, 481, buffer).status, NO_ERROR); // 100 others
    ASSERT_EQ(read_sectors(handle, 1, 50, buffer).status, NO_ERROR);
    EXPECT_TRUE(sectors_read(buffer, 0, 1) == bin_sectors(drive, 50, 1));
    DosClose(handle);
    EXPECT_EQ(disc_reads_of(drive, 50), 2);
}

// A CD drive reads no file that a copy could write over: no name is one of
// its files, not its own node and not a file that is there, such as the BIN
// the simulated disc is made of.
TEST(DriveLayer, ACdDriveHasNoFilesACopyCouldWriteOver) {
    const SimulatedDrive drive = simulate_drive(kAudioTracks, kAudioToc);
    const HFILE handle = open_simulated(drive);
    EXPECT_FALSE(is_image_file(handle, kDrivePath.c_str()));
    EXPECT_FALSE(is_image_file(handle, drive.bin.c_str()));
    EXPECT_FALSE(is_image_file(handle, (drive.directory + "/Track01.wav").c_str()));
    DosClose(handle);
}

} // namespace
