#include "tests/copy_test_support.h"
#include "tests/pattern_bytes.h"
#include "tests/read_packet.h"
#include "tests/wave_check.h"

namespace {

// The disc sectors a copy reads and where in the first of them the WAV's
// data begins, worked out by hand from the offset in samples of 4 bytes.
struct OffsetCase {
    const char* offset;
    std::int32_t disc_first; // track 2 starts at 225
    std::int32_t sectors;
    std::uint32_t skip; // bytes of disc_first before the WAV's first byte
};

TEST_F(CopyTest, AnOffsetMovesTheCopyBySamplesInTheSameCommands) {
    const OffsetCase cases[] = {
        {"6", 225, 331, 24},    // 24 bytes into 225; the part needs sector 555 too
        {"-6", 224, 331, 2328}, // 6 samples before 225: 2352 - 24 bytes into 224
        {"588", 226, 330, 0},   // one whole sector on
        {"-1176", 223, 330, 0}, // two whole sectors back
        {"0", 225, 330, 0},
    };
    const ChildResult plain = grab({"g", "2"});
    for (const OffsetCase& c : cases) {
        const ChildResult result = grab({"g", "2", "o", c.offset});
        EXPECT_EQ(result.out, plain.out) << "o " << c.offset << ": the lines as without an offset";
        EXPECT_EQ(result.exit_code, 0) << c.offset;
        const std::string data = pattern_bytes(c.disc_first, c.sectors).substr(c.skip, 330 * CDROM_RAW_SECTOR_BYTES);
        EXPECT_EQ(wave_problem(wave(2), data), "") << c.offset;

        const std::vector<RecordedCall> reads = sector_reads_made();
        ASSERT_EQ(reads.size(), 13u) << c.offset;
        for (std::size_t i = 0; i < reads.size(); ++i) {
            const std::int32_t start = c.disc_first + 27 * static_cast<std::int32_t>(i);
            const auto count = static_cast<std::uint16_t>(i < 12 ? 27 : c.sectors - 12 * 27);
            EXPECT_EQ(std::vector<std::uint8_t>(reads[i].parm, reads[i].parm + 14), read_packet(count, start))
                << c.offset << " read " << i;
            EXPECT_EQ(reads[i].function, CDROMDISK_READLONG);
            EXPECT_EQ(reads[i].data_max, 27u * CDROM_RAW_SECTOR_BYTES);
        }
    }
}

TEST_F(CopyTest, APartSectorBehindAFullLastPassIsReadWithoutALine) {
    // Track 1 is 225 sectors, 15 passes of 15; the 6 samples behind it need
    // sector 225 in a 16th read.
    const ChildResult plain = grab({"g", "1", "s", "15"});
    const ChildResult result = grab({"g", "1", "s", "15", "o", "6"});
    EXPECT_EQ(result.out, plain.out);
    const std::vector<RecordedCall> reads = sector_reads_made();
    ASSERT_EQ(reads.size(), 16u);
    EXPECT_EQ(std::vector<std::uint8_t>(reads[15].parm, reads[15].parm + 14), read_packet(1, 225));
    EXPECT_EQ(wave_problem(wave(1), pattern_bytes(0, 226).substr(24, 225 * CDROM_RAW_SECTOR_BYTES)), "");
}

TEST_F(CopyTest, SectorsOutsideTheDiscAreSilence) {
    fake_drive.limited = true;
    fake_drive.readable_first = 0;
    fake_drive.readable_end = 750;
    constexpr std::uint32_t kSectorBytes = CDROM_RAW_SECTOR_BYTES;

    // Track 1 six samples early reaches sector -1: the first read fails, the
    // track's part is read alone, then -1 alone, which is not there.
    const ChildResult early = grab({"g", "1", "o", "-6"});
    EXPECT_EQ(early.exit_code, 0) << early.out;
    EXPECT_EQ(wave_problem(wave(1), std::string(24, '\0') + pattern_bytes(0, 225).substr(0, 225 * kSectorBytes - 24)),
              "");
    std::vector<RecordedCall> reads = sector_reads_made();
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(reads[0].parm, reads[0].parm + 14), read_packet(27, -1));
    EXPECT_EQ(std::vector<std::uint8_t>(reads[1].parm, reads[1].parm + 14), read_packet(26, 0));
    EXPECT_EQ(std::vector<std::uint8_t>(reads[2].parm, reads[2].parm + 14), read_packet(1, -1));
    EXPECT_EQ(reads.size(), 2u + 9u) << "9 passes over [-1, 225), and the two of the split";

    // Track 3 six samples late reaches the lead-out at 750.
    const ChildResult late = grab({"g", "3", "o", "6"});
    EXPECT_EQ(late.exit_code, 0) << late.out;
    EXPECT_EQ(wave_problem(wave(3), pattern_bytes(555, 195).substr(24) + std::string(24, '\0')), "");
    reads = sector_reads_made();
    ASSERT_EQ(reads.size(), 8u + 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(reads[7].parm, reads[7].parm + 14), read_packet(7, 744));
    EXPECT_EQ(std::vector<std::uint8_t>(reads[8].parm, reads[8].parm + 14), read_packet(6, 744));
    EXPECT_EQ(std::vector<std::uint8_t>(reads[9].parm, reads[9].parm + 14), read_packet(1, 750));

    // A drive that reads the pregap gives its samples.
    fake_drive.readable_first = -150;
    const ChildResult pregap = grab({"g", "1", "o", "-6"});
    EXPECT_EQ(pregap.exit_code, 0);
    EXPECT_EQ(wave_problem(wave(1), pattern_bytes(-1, 226).substr(kSectorBytes - 24, 225 * kSectorBytes)), "");
    EXPECT_EQ(sector_reads_made().size(), 9u);
}

TEST_F(CopyTest, AMissingSectorInsideTheTrackStillFailsTheCopy) {
    // The first read reaches 224 before the track; the track's own part from
    // 225 is not there either.
    fake_drive.limited = true;
    fake_drive.readable_first = 230;
    fake_drive.readable_end = 750;
    const ChildResult result = grab({"g", "2", "o", "-6"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find("\n\nError: Read 0 bytes.\n\nsys27: IOCD_READ_LONG error\n"), std::string::npos)
        << result.out;
    const std::vector<RecordedCall> reads = sector_reads_made();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(reads[1].parm, reads[1].parm + 14), read_packet(26, 225));

    // Wholly inside the track, a missing sector fails at once.
    fake_drive.limited = false;
    fake_fail(IOCTL_CDROMDISK, CDROMDISK_READLONG, 2, ERROR_SECTOR_NOT_FOUND);
    const ChildResult inside = grab({"g", "2", "o", "6"});
    EXPECT_EQ(inside.exit_code, 1);
    EXPECT_NE(inside.out.find("sys27: IOCD_READ_LONG error\n"), std::string::npos);
    EXPECT_EQ(sector_reads_made().size(), 2u);
}

} // namespace
