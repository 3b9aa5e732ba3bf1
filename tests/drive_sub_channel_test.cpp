// The CD drive's sub-channel positions through the driver, on the simulated
// drive preloaded into this test program: CDROMDISK_READLONG_SUBQ and
// CDROMDISK_READLONG_C2_SUBQ (each sector's Q decoded), CDROMAUDIO_GETPOSITION,
// with the knobs that spoil the Q as drives do. Every expected position is
// the sheet's, counted by hand in the comments.
#include "platform/little_endian.h"
#include "platform/platform.h"
#include "tests/read_packet.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kOpenMode = 0xE090;

// A hidden track before track 1's INDEX 01 at 200; track 2 with a pause
// from 1100, INDEX 01 at 1200 and an index mark at 1500; track 3 with
// pre-emphasis in its TOC entry (control 1) and a pause from 2600; the
// lead-out at 3500, two sectors of it readable. A catalog frame at every
// sector 50 of a hundred, an ISRC frame of track 2 at every sector 75. The
// catalog's digits, taken as a position frame's BCD bytes, would read as
// track 01, index 01, 00:00:00, absolute 00:00:50: only its ADR tells it
// from one.
const std::vector<std::string> kTracks{"audio:1200", "audio:1500", "audio:800"};
const std::string kSheet = "track 1 200 0 1\ntrack 2 1200 0 1\ntrack 3 2700 1 1\nlead-out 1 3500\n"
                           "index 1 0 0\nindex 2 0 1100\nindex 2 2 1500\nindex 3 0 2600\n"
                           "catalog 0101000000000\nisrc 2 USABC9912345\nlead-out-readable 2\n";

struct Position {
    int known;
    int control;
    int track;
    int index;
    std::int32_t absolute;
    std::int32_t relative;
};

bool operator==(const Position& a, const Position& b) {
    return a.known == b.known && a.control == b.control && a.track == b.track && a.index == b.index &&
           a.absolute == b.absolute && a.relative == b.relative;
}

void PrintTo(const Position& p, std::ostream* out) {
    *out << "{known " << p.known << ", control 0x" << std::hex << p.control << std::dec << ", track " << p.track
         << ", index " << p.index << ", absolute " << p.absolute << ", relative " << p.relative << "}";
}

constexpr Position kUnknown{0, 0, 0, 0, 0, 0};

Position position_at(const std::uint8_t* at) {
    return Position{at[CDROM_POSITION_KNOWN_AT],
                    at[CDROM_POSITION_CONTROL_AT],
                    at[CDROM_POSITION_TRACK_AT],
                    at[CDROM_POSITION_INDEX_AT],
                    static_cast<std::int32_t>(load_le32(at + CDROM_POSITION_ABSOLUTE_AT)),
                    static_cast<std::int32_t>(load_le32(at + CDROM_POSITION_RELATIVE_AT))};
}

HFILE open_simulated(const std::string& knobs, SimulatedDrive& drive) {
    drive = simulate_drive(kTracks, kSheet + knobs);
    setenv("KORVEX_SIMDRIVE", drive.description.c_str(), 1);
    HFILE handle = 0;
    std::uint32_t action = 0;
    EXPECT_EQ(DosOpen(kDrivePath.c_str(), &handle, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR);
    return handle;
}

struct SubqRead {
    APIRET status;
    std::uint32_t data_length;
    std::vector<std::uint8_t> sectors;
    std::vector<std::uint8_t> flags;
    std::vector<Position> positions;
};

// A READLONG_SUBQ (or, with `c2`, READLONG_C2_SUBQ) of `count` sectors from
// `start`, its answer taken apart.
SubqRead read_subq(HFILE handle, std::int32_t start, std::uint16_t count, bool c2 = false) {
    std::vector<std::uint8_t> parm = read_packet(count, start);
    const std::size_t flag_bytes = c2 ? count : 0;
    std::vector<std::uint8_t> data(count * (CDROM_RAW_SECTOR_BYTES + CDROM_POSITION_LENGTH) + flag_bytes, 0xEE);
    std::uint32_t parm_in = static_cast<std::uint32_t>(parm.size());
    std::uint32_t data_in = static_cast<std::uint32_t>(data.size());
    const std::uint32_t function = c2 ? CDROMDISK_READLONG_C2_SUBQ : CDROMDISK_READLONG_SUBQ;
    SubqRead read{};
    read.status = DosDevIOCtl(handle, IOCTL_CDROMDISK, function, parm.data(), static_cast<std::uint32_t>(parm.size()),
                              &parm_in, data.data(), data_in, &data_in);
    read.data_length = data_in;
    if (read.status != NO_ERROR) {
        return read;
    }
    const auto sector_end = data.begin() + static_cast<std::ptrdiff_t>(count * CDROM_RAW_SECTOR_BYTES);
    read.sectors.assign(data.begin(), sector_end);
    read.flags.assign(sector_end, sector_end + static_cast<std::ptrdiff_t>(flag_bytes));
    const std::uint8_t* positions = data.data() + count * CDROM_RAW_SECTOR_BYTES + flag_bytes;
    for (std::uint16_t i = 0; i < count; ++i) {
        read.positions.push_back(position_at(positions + i * CDROM_POSITION_LENGTH));
    }
    return read;
}

APIRET read_plain(HFILE handle, std::int32_t start, std::uint16_t count, std::uint32_t function = CDROMDISK_READLONG) {
    std::vector<std::uint8_t> parm = read_packet(count, start);
    std::vector<std::uint8_t> data(count * (CDROM_RAW_SECTOR_BYTES + 1));
    std::uint32_t parm_in = static_cast<std::uint32_t>(parm.size());
    std::uint32_t data_in = static_cast<std::uint32_t>(data.size());
    return DosDevIOCtl(handle, IOCTL_CDROMDISK, function, parm.data(), static_cast<std::uint32_t>(parm.size()),
                       &parm_in, data.data(), data_in, &data_in);
}

struct CurrentPosition {
    APIRET status;
    Position position;
};

CurrentPosition current_position(HFILE handle) {
    std::uint8_t parm[4] = {'C', 'D', '0', '1'};
    std::uint8_t answer[CDROM_POSITION_LENGTH];
    std::uint32_t parm_in = sizeof parm;
    std::uint32_t data_in = sizeof answer;
    const APIRET status = DosDevIOCtl(handle, IOCTL_CDROMAUDIO, CDROMAUDIO_GETPOSITION, parm, sizeof parm, &parm_in,
                                      answer, sizeof answer, &data_in);
    return CurrentPosition{status, status == NO_ERROR ? position_at(answer) : kUnknown};
}

// One of the drive's counts so far: an open and close of the drive's path
// has it write them out.
long long count_so_far(const SimulatedDrive& drive, const std::string& name) {
    const int fd = open(kDrivePath.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    close(fd);
    return drive_count(drive, name);
}

constexpr int kPre = TRACK_CONTROL_PRE_EMPHASIS;

// Sectors of the sheet and the positions their Q tells: relative counts from
// the track's INDEX 01, to -1 at its pause's last sector.
const struct {
    std::int32_t sector;
    Position position;
} kSheetPositions[] = {
    {0, {1, 0, 1, 0, 0, -200}},       // the hidden track: 200 sectors before INDEX 01
    {199, {1, 0, 1, 0, 199, -1}},     // its last
    {200, {1, 0, 1, 1, 200, 0}},      // track 1's INDEX 01
    {375, {1, 0, 1, 1, 375, 175}},    // track 1 has no ISRC: a position frame at 75
    {1100, {1, 0, 2, 0, 1100, -100}}, // track 2's pause, 100 sectors long
    {1199, {1, 0, 2, 0, 1199, -1}},
    {1200, {1, 0, 2, 1, 1200, 0}},
    {1499, {1, 0, 2, 1, 1499, 299}},
    {1500, {1, 0, 2, 2, 1500, 300}}, // the index mark
    {1250, kUnknown},                // a catalog frame (ADR 2)
    {1375, kUnknown},                // track 2's ISRC frame (ADR 3)
    {2699, {1, kPre, 3, 0, 2699, -1}},
    {2701, {1, kPre, 3, 1, 2701, 1}},
    {3499, {1, kPre, 3, 1, 3499, 799}},
    {3500, {1, kPre, POSITION_LEAD_OUT, 1, 3500, 0}}, // the lead-out: the last track's control
};

TEST(DriveSubChannel, EachSectorsQTellsItsPlaceOnTheSheet) {
    SimulatedDrive drive;
    const HFILE handle = open_simulated("", drive);
    for (const auto& c : kSheetPositions) {
        const SubqRead read = read_subq(handle, c.sector, 1);
        ASSERT_EQ(read.status, NO_ERROR) << c.sector;
        EXPECT_EQ(read.data_length, CDROM_RAW_SECTOR_BYTES + CDROM_POSITION_LENGTH) << c.sector;
        EXPECT_EQ(read.positions.at(0), c.position) << c.sector;
        // The lead-out the drive reads is silence.
        const std::string disc =
            c.sector < 3500 ? bin_sectors(drive, c.sector, 1) : std::string(CDROM_RAW_SECTOR_BYTES, '\0');
        EXPECT_TRUE(std::string(read.sectors.begin(), read.sectors.end()) == disc) << c.sector;
    }
    DosClose(handle);
}

// 1190 to 1259: ten sectors of the pause, INDEX 01 at 1200, the catalog
// frame at 1250; more sectors than one command takes, in as many commands
// as a read without the Q.
TEST(DriveSubChannel, ALongReadGivesEachSectorItsOwnPosition) {
    const struct {
        const char* knobs;
        long long read_commands;
    } cases[] = {
        {"", 3}, // 27 + 27 + 16
        // 27 and 13 refused, then 6 at a time: 11 commands of 6 and one of 4.
        {"longest-command 10\n", 2 + 12},
        // A drive that moves 10 sectors a command, telling so in its residue.
        {"short-transfer 10\n", 7},
    };
    for (const auto& c : cases) {
        SimulatedDrive drive;
        const HFILE handle = open_simulated(c.knobs, drive);
        const long long before = count_so_far(drive, "read-commands");
        const SubqRead read = read_subq(handle, 1190, 70);
        ASSERT_EQ(read.status, NO_ERROR) << c.knobs;
        EXPECT_EQ(count_so_far(drive, "read-commands") - before, c.read_commands) << c.knobs;
        EXPECT_TRUE(std::string(read.sectors.begin(), read.sectors.end()) == bin_sectors(drive, 1190, 70)) << c.knobs;
        ASSERT_EQ(read.positions.size(), 70u);
        for (int i = 0; i < 70; ++i) {
            const std::int32_t sector = 1190 + i;
            const Position expected = sector == 1250  ? kUnknown
                                      : sector < 1200 ? Position{1, 0, 2, 0, sector, sector - 1200}
                                                      : Position{1, 0, 2, 1, sector, sector - 1200};
            EXPECT_EQ(read.positions[static_cast<std::size_t>(i)], expected) << c.knobs << sector;
        }
        DosClose(handle);
    }
}

// The knobs that spoil the Q as drives do, each with sectors and the
// positions the driver gives for them.
TEST(DriveSubChannel, TheQIsDecodedAsDrivesGiveIt) {
    const struct {
        const char* knobs;
        std::int32_t sector;
        Position position;
    } cases[] = {
        // A wrong CRC: unknown, its neighbours not.
        {"bad-q-crc 1501\n", 1501, kUnknown},
        {"bad-q-crc 1501\n", 1500, {1, 0, 2, 2, 1500, 300}},
        {"bad-q-crc 1501\n", 1502, {1, 0, 2, 2, 1502, 302}},
        // The Q of the sector after, or before: its own absolute time.
        {"q-shift 1\n", 1199, {1, 0, 2, 1, 1200, 0}},
        {"q-shift 1\n", 1499, {1, 0, 2, 2, 1500, 300}},
        {"q-shift -1\n", 1200, {1, 0, 2, 0, 1199, -1}},
        {"q-shift -1\n", 200, {1, 0, 1, 0, 199, -1}},
        // Binary times. 1501 is 00:22:01 absolute (0x16 binary, which as BCD
        // would be 16 s: sector 1051); 301 = 00:04:01 relative.
        {"binary-q\n", 1501, {1, 0, 2, 2, 1501, 301}},
        // 1100 is 00:16:50 absolute (0x10 0x32 binary; as BCD 10 s 32 f, sector
        // 632); 99 frames to go, 00:01:24 (frame 0x18, as BCD 18).
        {"binary-q\n", 1100, {1, 0, 2, 0, 1100, -100}},
        {"binary-q\n", 3500, {1, kPre, POSITION_LEAD_OUT, 1, 3500, 0}},
        // Sector 0 is 00:02:00 absolute, alike in both forms; 199 frames to
        // go is 00:02:49, frame 0x31 in binary, which as BCD would be 31:
        // sector 0 would lie 182 before INDEX 01, where the TOC has it 200.
        {"binary-q\n", 0, {1, 0, 1, 0, 0, -200}},
        {"binary-q\n", 5, {1, 0, 1, 0, 5, -195}},
        {"binary-q\nq-shift 1\n", 1499, {1, 0, 2, 2, 1500, 300}},
        // Pre-emphasis the Q tells and the TOC not.
        {"q-pre-emphasis 2\n", 1501, {1, kPre, 2, 2, 1501, 301}},
    };
    for (const auto& c : cases) {
        SimulatedDrive drive;
        const HFILE handle = open_simulated(c.knobs, drive);
        const SubqRead read = read_subq(handle, c.sector, 1);
        ASSERT_EQ(read.status, NO_ERROR) << c.knobs << c.sector;
        EXPECT_EQ(read.positions.at(0), c.position) << c.knobs << c.sector;
        DosClose(handle);
    }
}

TEST(DriveSubChannel, TheQComesWithTheC2FlagsInEitherErrorField) {
    for (const char* knobs : {"", "c2-with-block-error\n"}) {
        // 1502 is read wrong, flagged, once.
        SimulatedDrive drive;
        const HFILE handle = open_simulated(std::string(knobs) + "c2-wrong-reads 1502 1\n", drive);
        const SubqRead read = read_subq(handle, 1499, 4, true);
        ASSERT_EQ(read.status, NO_ERROR) << knobs;
        EXPECT_EQ(read.data_length, 4 * (CDROM_RAW_SECTOR_BYTES + 1 + CDROM_POSITION_LENGTH)) << knobs;
        EXPECT_EQ(read.flags, (std::vector<std::uint8_t>{0, 0, 0, 1})) << knobs;
        const std::vector<Position> expected{
            {1, 0, 2, 1, 1499, 299}, {1, 0, 2, 2, 1500, 300}, {1, 0, 2, 2, 1501, 301}, {1, 0, 2, 2, 1502, 302}};
        EXPECT_EQ(read.positions, expected) << knobs;
        DosClose(handle);
    }
}

TEST(DriveSubChannel, ADriveThatRefusesTheQIsAskedNoMoreAndStillTellsItsPosition) {
    SimulatedDrive drive;
    const HFILE handle = open_simulated("no-sub-channel-reads\n", drive);
    const SubqRead refused = read_subq(handle, 1490, 30);
    EXPECT_EQ(refused.status, ERROR_BAD_COMMAND);
    EXPECT_EQ(refused.data_length, 0u);
    // Once refused, asked no more: neither alone nor with C2 pointers.
    const long long commands = count_so_far(drive, "read-commands");
    EXPECT_EQ(read_subq(handle, 1490, 30).status, ERROR_BAD_COMMAND);
    EXPECT_EQ(read_subq(handle, 1490, 30, true).status, ERROR_BAD_COMMAND);
    EXPECT_EQ(count_so_far(drive, "read-commands"), commands);
    // Its plain and C2 reads go on, and READ SUB-CHANNEL tells where the
    // last of them was.
    EXPECT_EQ(read_plain(handle, 1150, 1, CDROMDISK_READLONG_C2), NO_ERROR);
    EXPECT_EQ(current_position(handle).position, (Position{1, 0, 2, 0, 1150, -50}));
    EXPECT_EQ(read_plain(handle, 1501, 1), NO_ERROR);
    const CurrentPosition at = current_position(handle);
    EXPECT_EQ(at.status, NO_ERROR);
    EXPECT_EQ(at.position, (Position{1, 0, 2, 2, 1501, 301}));
    DosClose(handle);
}

TEST(DriveSubChannel, ARefusalOfTheQAlongsideC2LeavesTheC2Reads) {
    for (const char* knobs : {"no-sub-channel-reads\n", "no-sub-channel-reads\nc2-with-block-error\n"}) {
        SimulatedDrive drive;
        const HFILE handle = open_simulated(knobs, drive);
        EXPECT_EQ(read_subq(handle, 1490, 30, true).status, ERROR_BAD_COMMAND) << knobs;
        EXPECT_EQ(read_plain(handle, 1490, 30, CDROMDISK_READLONG_C2), NO_ERROR) << knobs;
        DosClose(handle);
    }
}

TEST(DriveSubChannel, TheCurrentPositionIsThatOfTheSectorReadLast) {
    SimulatedDrive drive;
    const HFILE handle = open_simulated("", drive);
    const struct {
        std::int32_t start;
        std::uint16_t count;
        Position position; // of start + count - 1
    } cases[] = {
        {100, 50, {1, 0, 1, 0, 149, -51}},
        {1180, 21, {1, 0, 2, 1, 1200, 0}},
        {1500, 2, {1, 0, 2, 2, 1501, 301}},
        {2690, 10, {1, kPre, 3, 0, 2699, -1}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(read_subq(handle, c.start, c.count).status, NO_ERROR) << c.start;
        const CurrentPosition at = current_position(handle);
        EXPECT_EQ(at.status, NO_ERROR) << c.start;
        EXPECT_EQ(at.position, c.position) << c.start;
    }
    DosClose(handle);
}

// Through libcdio, which tells no ADR: its track, index, control and times.
TEST(DriveSubChannel, ANodeWithoutPassThroughGivesNoQButItsPosition) {
    SimulatedDrive drive;
    const HFILE handle = open_simulated("no-sg-io\n", drive);
    EXPECT_EQ(read_subq(handle, 1500, 2).status, ERROR_BAD_COMMAND);
    EXPECT_EQ(read_plain(handle, 1500, 2), NO_ERROR);
    EXPECT_EQ(current_position(handle).position, (Position{1, 0, 2, 2, 1501, 301}));
    EXPECT_EQ(read_plain(handle, 2650, 1), NO_ERROR);
    EXPECT_EQ(current_position(handle).position, (Position{1, kPre, 3, 0, 2650, -50}));
    DosClose(handle);
}

TEST(DriveSubChannel, AFailedReadWithTheQFailsAsThePlainRead) {
    const struct {
        const char* knobs;
        std::int32_t start;
        std::uint16_t count;
        APIRET status;
    } cases[] = {
        {"medium-error 1505\n", 1500, 10, ERROR_CRC},
        {"", 3495, 10, ERROR_SECTOR_NOT_FOUND}, // past the two readable sectors of the lead-out
    };
    for (const auto& c : cases) {
        SimulatedDrive drive;
        const HFILE handle = open_simulated(c.knobs, drive);
        EXPECT_EQ(read_plain(handle, c.start, c.count), c.status) << c.knobs << c.start;
        EXPECT_EQ(read_subq(handle, c.start, c.count).status, c.status) << c.knobs << c.start;
        // The drive still gives its Q: a failure of a sector is no refusal.
        EXPECT_EQ(read_subq(handle, 1500, 1).status, NO_ERROR) << c.knobs << c.start;
        DosClose(handle);
    }
}

} // namespace
