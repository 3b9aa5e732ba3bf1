// The sub-channel Q the simulated drive gives, asked for in this process
// (the drive preloaded into it): each sector's frame as the disc's sheet
// sets it, in READ CD and READ SUB-CHANNEL, and the knobs that spoil it.
#include "tests/posix/drive_command.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A hidden track before track 1's INDEX 01 at 200; track 2 with a pause
// from 1100 and an index mark at 1500; track 3 with pre-emphasis in its TOC
// entry and a pause from 2600; a catalog number, and an ISRC of track 2.
const std::vector<std::string> kTracks{"audio:1200", "audio:1500", "audio:800"};
const std::string kSheet = "track 1 200 0 1\ntrack 2 1200 0 1\ntrack 3 2700 1 1\nlead-out 1 3500\n"
                           "index 1 0 0\nindex 2 0 1100\nindex 2 2 1500\nindex 3 0 2600\n"
                           "catalog 0123456789012\nisrc 2 USABC9912345\nlead-out-readable 2\n";

// CRC-16 as the sub-channel's: x^16 + x^12 + x^5 + 1 from zero, bit by bit,
// then inverted (its published check value over "123456789" is 0x31C3
// before the inversion).
std::uint16_t crc16(const std::uint8_t* bytes, std::size_t length) {
    unsigned crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = ((crc >> 15) & 1) != ((bytes[i] >> bit) & 1);
            crc = (crc << 1) & 0xFFFF;
            crc ^= top ? 0x1021 : 0;
        }
    }
    return static_cast<std::uint16_t>(~crc);
}

TEST(SubChannelCrc, MatchesThePublishedCheckValue) {
    const std::uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc16(text, sizeof text), static_cast<std::uint16_t>(~0x31C3));
}

// The 16 bytes of a formatted Q: ten bytes, their CRC, four zero.
Bytes formatted_q(const Bytes& ten) {
    Bytes q = ten;
    const std::uint16_t crc = crc16(ten.data(), ten.size());
    q.push_back(static_cast<std::uint8_t>(crc >> 8));
    q.push_back(static_cast<std::uint8_t>(crc));
    q.resize(16, 0);
    return q;
}

SimulatedDrive put_in(const std::string& knobs) {
    SimulatedDrive drive = simulate_drive(kTracks, kSheet + knobs);
    setenv("KORVEX_SIMDRIVE", drive.description.c_str(), 1);
    return drive;
}

// READ CD of one sector: raw, with the C2 error field and sub-channel
// selection given.
DriveAnswer read_cd(int lba, std::uint8_t error_field, std::uint8_t selection, std::uint32_t length) {
    const Bytes cdb{0xBE,
                    0x04, // CD-DA
                    static_cast<std::uint8_t>(lba >> 24),
                    static_cast<std::uint8_t>(lba >> 16),
                    static_cast<std::uint8_t>(lba >> 8),
                    static_cast<std::uint8_t>(lba),
                    0,
                    0,
                    1,
                    static_cast<std::uint8_t>(0xF8 | error_field),
                    selection,
                    0};
    return send_drive_command(kDrivePath, cdb, length);
}

// The formatted Q READ CD gives after a sector's 2352 bytes.
Bytes q_read_with(int lba) {
    const DriveAnswer answer = read_cd(lba, 0, 0x02, 2352 + 16);
    EXPECT_TRUE(answer.good) << lba;
    return answer.data.size() == 2352 + 16 ? Bytes(answer.data.begin() + 2352, answer.data.end()) : Bytes{};
}

TEST(SimulatedSubChannel, EachSectorCarriesItsFrame) {
    put_in("");
    // Control and ADR, track, index, relative MSF, zero, absolute MSF, BCD.
    // Absolute = LBA + 150; in a pause the relative time counts down to
    // 00:00:00 at its last sector.
    const struct {
        int lba;
        Bytes ten;
    } cases[] = {
        {0, {0x01, 0x01, 0x00, 0x00, 0x02, 0x49, 0, 0x00, 0x02, 0x00}},    // hidden track: 199 frames to go
        {199, {0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0, 0x00, 0x04, 0x49}},  // 349 = 4 s 49 f
        {200, {0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0, 0x00, 0x04, 0x50}},  // INDEX 01
        {1100, {0x01, 0x02, 0x00, 0x00, 0x01, 0x24, 0, 0x00, 0x16, 0x50}}, // 99 = 1 s 24 f; 1250 = 16 s 50 f
        {1199, {0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0, 0x00, 0x17, 0x74}},
        {1501, {0x01, 0x02, 0x02, 0x00, 0x04, 0x01, 0, 0x00, 0x22, 0x01}}, // index 2; 301 = 4 s 1 f
        {2701, {0x11, 0x03, 0x01, 0x00, 0x00, 0x01, 0, 0x00, 0x38, 0x01}}, // pre-emphasis, 2851 = 38 s 1 f
        {3500, {0x11, 0xAA, 0x01, 0x00, 0x00, 0x00, 0, 0x00, 0x48, 0x50}}, // the lead-out, 3650 = 48 s 50 f
        // Catalog (ADR 2): 13 digits and a zero nibble, zero, the absolute
        // frame (1400 % 75 = 50).
        {1250, {0x02, 0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x20, 0x00, 0x50}},
        // ISRC (ADR 3): U S A B C as 0x25 0x23 0x11 0x12 0x13 in six bits
        // each, two zero bits: 100101 100011 010001 010010 010011 00; then
        // 9912345 and a zero nibble; the absolute frame 1525 % 75 = 25.
        {1375, {0x03, 0x96, 0x34, 0x52, 0x4C, 0x99, 0x12, 0x34, 0x50, 0x25}},
        {375, {0x01, 0x01, 0x01, 0x00, 0x02, 0x25, 0, 0x00, 0x07, 0x00}}, // track 1 has no ISRC
    };
    for (const auto& c : cases) {
        EXPECT_EQ(q_read_with(c.lba), formatted_q(c.ten)) << c.lba;
    }
}

TEST(SimulatedSubChannel, TheQComesAfterTheC2BytesAndRawAsBitSix) {
    put_in("");
    const Bytes pause_q = formatted_q({0x01, 0x02, 0x00, 0x00, 0x01, 0x24, 0, 0x00, 0x16, 0x50});
    const DriveAnswer with_c2 = read_cd(1100, 0x02, 0x02, 2352 + 294 + 16);
    ASSERT_TRUE(with_c2.good);
    ASSERT_EQ(with_c2.data.size(), 2352u + 294 + 16);
    EXPECT_EQ(Bytes(with_c2.data.begin() + 2352 + 294, with_c2.data.end()), pause_q);
    // Raw P to W: byte i holds P in bit 7 (set in a pause) and the Q's bit i
    // in bit 6, the first Q byte's high bit first; R to W zero.
    for (const int lba : {1100, 1501}) {
        const DriveAnswer raw = read_cd(lba, 0, 0x01, 2352 + 96);
        ASSERT_TRUE(raw.good) << lba;
        ASSERT_EQ(raw.data.size(), 2352u + 96);
        const Bytes q = q_read_with(lba);
        for (int i = 0; i < 96; ++i) {
            const int q_bit = q[static_cast<std::size_t>(i / 8)] >> (7 - i % 8) & 1;
            const int expected = (lba == 1100 ? 0x80 : 0x00) | q_bit << 6;
            EXPECT_EQ(raw.data[static_cast<std::size_t>(2352 + i)], expected) << lba << " byte " << i;
        }
    }
}

TEST(SimulatedSubChannel, ReadSubChannelTellsThePositionOfTheSectorReadLast) {
    put_in("");
    ASSERT_TRUE(read_cd(1501, 0, 0, 2352).good);
    const Bytes lba_form{0x42, 0x00, 0x40, 0x01, 0, 0, 0, 0, 16, 0};
    const DriveAnswer by_lba = send_drive_command(kDrivePath, lba_form, 16);
    ASSERT_TRUE(by_lba.good);
    // Header (no audio status 15h, length 12), format 1, ADR 1, track 2,
    // index 2, absolute LBA 1501 (0x5DD), relative 301 (0x12D).
    EXPECT_EQ(by_lba.data, (Bytes{0, 0x15, 0, 12, 0x01, 0x10, 2, 2, 0, 0, 0x05, 0xDD, 0, 0, 0x01, 0x2D}));
    const Bytes msf_form{0x42, 0x02, 0x40, 0x01, 0, 0, 0, 0, 16, 0};
    const DriveAnswer by_msf = send_drive_command(kDrivePath, msf_form, 16);
    ASSERT_TRUE(by_msf.good);
    // 1651 = 00:22:01 absolute; 301 = 00:04:01 relative.
    EXPECT_EQ(by_msf.data, (Bytes{0, 0x15, 0, 12, 0x01, 0x10, 2, 2, 0, 0, 22, 1, 0, 0, 4, 1}));
}

TEST(SimulatedSubChannel, KnobsSpoilTheQAsDrivesDo) {
    const Bytes at_1501{0x01, 0x02, 0x02, 0x00, 0x04, 0x01, 0, 0x00, 0x22, 0x01};
    const Bytes at_1502{0x01, 0x02, 0x02, 0x00, 0x04, 0x02, 0, 0x00, 0x22, 0x02};
    {
        put_in("bad-q-crc 1501\n");
        const Bytes spoilt = q_read_with(1501);
        ASSERT_EQ(spoilt.size(), 16u);
        EXPECT_EQ(Bytes(spoilt.begin(), spoilt.begin() + 10), at_1501);
        EXPECT_NE(spoilt, formatted_q(at_1501)) << "its CRC is wrong";
        EXPECT_EQ(q_read_with(1502), formatted_q(at_1502));
    }
    {
        put_in("q-shift 1\n");
        EXPECT_EQ(q_read_with(1501), formatted_q(at_1502));
    }
    {
        put_in("binary-q\n");
        // 22 seconds is 0x16 in binary; 4 seconds and frame 1 read alike.
        EXPECT_EQ(q_read_with(1501), formatted_q({0x01, 0x02, 0x02, 0x00, 0x04, 0x01, 0, 0x00, 0x16, 0x01}));
    }
    {
        put_in("q-pre-emphasis 2\n");
        EXPECT_EQ(q_read_with(1501), formatted_q({0x11, 0x02, 0x02, 0x00, 0x04, 0x01, 0, 0x00, 0x22, 0x01}));
        const DriveAnswer toc = send_drive_command(kDrivePath, {0x43, 0, 0, 0, 0, 0, 2, 0, 12, 0}, 12);
        ASSERT_TRUE(toc.good);
        EXPECT_EQ(toc.data[5], 0x10) << "the TOC entry of track 2 tells no pre-emphasis";
    }
    {
        put_in("no-sub-channel-reads\n");
        const DriveAnswer refused = read_cd(1501, 0, 0x02, 2352 + 16);
        EXPECT_FALSE(refused.good);
        EXPECT_EQ(refused.key, 5);
        EXPECT_EQ(refused.asc, 0x24);
        EXPECT_EQ(refused.ascq, 0);
        EXPECT_TRUE(read_cd(1501, 0, 0, 2352).good);
    }
}

} // namespace
