// The POSIX drive layer on the simulated CD drive, preloaded into this test
// program: the statuses that the program's own reads never reach.
#include "platform/disc_arithmetic.h"
#include "platform/platform.h"
#include "platform/posix/drive.h"
#include "platform/posix/drive/scsi_command.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

Answer read_sectors(HFILE handle, std::uint16_t count, std::int32_t start, std::vector<std::uint8_t>& buffer) {
    const auto s = static_cast<std::uint32_t>(start);
    std::uint8_t parm[14] = {'C',
                             'D',
                             '0',
                             '1',
                             0,
                             static_cast<std::uint8_t>(count),
                             static_cast<std::uint8_t>(count >> 8),
                             static_cast<std::uint8_t>(s),
                             static_cast<std::uint8_t>(s >> 8),
                             static_cast<std::uint8_t>(s >> 16),
                             static_cast<std::uint8_t>(s >> 24)};
    buffer.assign(static_cast<std::size_t>(count) * CDROM_RAW_SECTOR_BYTES, 0);
    std::uint32_t parm_in = sizeof parm;
    std::uint32_t data_in = static_cast<std::uint32_t>(buffer.size());
    const APIRET status = DosDevIOCtl(handle, IOCTL_CDROMDISK, CDROMDISK_READLONG, parm, sizeof parm, &parm_in,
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

} // namespace
