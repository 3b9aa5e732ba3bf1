// The CD-TEXT the simulated drive gives in READ TOC format 5, and what
// cdrdao and cd-info, reading the drive as its independent readers, find of
// its sub-channel and CD-TEXT.
#include "tests/posix/drive_command.h"
#include "tests/posix/system.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::vector<std::string> kTracks{"audio:1200", "audio:1500", "audio:800"};
const std::string kToc = "track 1 200 0 1\ntrack 2 1200 0 1\ntrack 3 2700 1 1\nlead-out 1 3500\n";

// The CRC of a pack over its first 16 bytes: x^16 + x^12 + x^5 + 1 from
// zero, inverted (published check value 0x31C3 over "123456789" before the
// inversion, checked in simulated_sub_channel_test.cpp's copy of it).
std::uint16_t crc16(const std::uint8_t* bytes, std::size_t length) {
    unsigned crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = ((crc >> 15) & 1) != ((bytes[i] >> bit) & 1);
            crc = ((crc << 1) & 0xFFFF) ^ (top ? 0x1021 : 0);
        }
    }
    return static_cast<std::uint16_t>(~crc);
}

Bytes pack(Bytes sixteen) {
    const std::uint16_t crc = crc16(sixteen.data(), 16);
    sixteen.push_back(static_cast<std::uint8_t>(crc >> 8));
    sixteen.push_back(static_cast<std::uint8_t>(crc));
    return sixteen;
}

DriveAnswer read_cd_text() {
    return send_drive_command(kDrivePath, {0x43, 0, 0x05, 0, 0, 0, 0, 0x10, 0, 0}, 4096);
}

const std::string kTitles = "cd-text 0 title Disc\ncd-text 1 title One\ncd-text 2 title Two\ncd-text 3 title Three\n";

// "Disc\0One\0Two\0Three\0" is 19 bytes: two title packs, the second's
// first byte the end of track 2's string at its place 3; then three size
// packs: ISO-8859-1, tracks 1 to 3, two packs of 80h, three of 8Fh, the
// last sequence number 4, language 9 (English).
const std::vector<Bytes> kTitlePacks{
    pack({0x80, 0, 0, 0, 'D', 'i', 's', 'c', 0, 'O', 'n', 'e', 0, 'T', 'w', 'o'}),
    pack({0x80, 2, 1, 3, 0, 'T', 'h', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0}),
    pack({0x8F, 0, 2, 0, 0x00, 1, 3, 0, 2, 0, 0, 0, 0, 0, 0, 0}),
    pack({0x8F, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0}),
    pack({0x8F, 2, 4, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}),
};

std::vector<Bytes> packs_of(const DriveAnswer& answer) {
    std::vector<Bytes> packs;
    for (std::size_t at = 4; at + 18 <= answer.data.size(); at += 18) {
        packs.emplace_back(answer.data.begin() + static_cast<long>(at),
                           answer.data.begin() + static_cast<long>(at + 18));
    }
    return packs;
}

TEST(SimulatedCdText, GivesTheSheetsTextAsPacks) {
    const SimulatedDrive drive = simulate_drive(kTracks, kToc + kTitles);
    setenv("KORVEX_SIMDRIVE", drive.description.c_str(), 1);
    const DriveAnswer answer = read_cd_text();
    ASSERT_TRUE(answer.good);
    ASSERT_GE(answer.data.size(), 4u);
    EXPECT_EQ(answer.data[0] << 8 | answer.data[1], 2 + 5 * 18);
    EXPECT_EQ(packs_of(answer), kTitlePacks);
}

TEST(SimulatedCdText, KnobsSpoilAPackOrRefuseTheText) {
    SimulatedDrive drive = simulate_drive(kTracks, kToc + kTitles + "bad-pack-crc 1\n");
    setenv("KORVEX_SIMDRIVE", drive.description.c_str(), 1);
    const std::vector<Bytes> packs = packs_of(read_cd_text());
    ASSERT_EQ(packs.size(), kTitlePacks.size());
    for (std::size_t i = 0; i < packs.size(); ++i) {
        EXPECT_EQ(Bytes(packs[i].begin(), packs[i].begin() + 16),
                  Bytes(kTitlePacks[i].begin(), kTitlePacks[i].begin() + 16));
        EXPECT_EQ(packs[i] == kTitlePacks[i], i != 1) << "pack " << i;
    }
    drive = simulate_drive(kTracks, kToc + kTitles + "no-cd-text\n");
    setenv("KORVEX_SIMDRIVE", drive.description.c_str(), 1);
    const DriveAnswer refused = read_cd_text();
    EXPECT_FALSE(refused.good);
    EXPECT_EQ(refused.key, 5);
    EXPECT_EQ(refused.asc, 0x24);
}

// The sheet's pauses, index marks, codes and CD-TEXT, as cdrdao reads them
// from the drive's sub-channel and lead-in: each pause's length before its
// track's START, index 2 of track 2 300 frames into it.
TEST(SimulatedCdText, CdrdaoAndCdInfoReadWhatTheSheetSets) {
    const char* cdrdao = "/usr/bin/cdrdao";
    const char* cd_info = "/usr/bin/cd-info";
    if (!tool_installed(cdrdao) || !tool_installed(cd_info)) {
        GTEST_SKIP() << "cdrdao or cd-info is not installed; scripts/install-deps installs them";
    }
    const SimulatedDrive drive = simulate_drive(
        kTracks, kToc + "index 1 0 0\nindex 2 0 1100\nindex 2 2 1500\nindex 3 0 2625\ncatalog 0123456789012\n"
                        "isrc 2 USABC9912345\nisrc 3 GBXYZ0000001\ncd-text 0 title Disc Name\n"
                        "cd-text 0 performer The Band\ncd-text 1 title First One\ncd-text 2 title Second\n"
                        "cd-text 3 title Third Song Title Long\ncd-text 2 songwriter A Writer\n");
    const ChildResult read =
        run_tool_on_drive(drive, {cdrdao, "read-toc", "--device", kDrivePath, "--datafile", "disc.data", "disc.toc"});
    ASSERT_EQ(read.exit_code, 0) << read.err;
    const std::string toc = read_file(drive.directory + "/disc.toc");
    for (const char* line : {"CATALOG \"0123456789012\"\n", "ISRC \"USABC9912345\"\n", "ISRC \"GBXYZ0000001\"\n",
                             "    TITLE \"Disc Name\"\n    PERFORMER \"The Band\"\n", "TITLE \"First One\"\n",
                             "TITLE \"Second\"\n", "SONGWRITER \"A Writer\"\n", "TITLE \"Third Song Title Long\"\n",
                             // The hidden track: 200 frames of track 1 before its INDEX 01.
                             "START 00:02:50\n",
                             // Track 2: a pause of 100 frames, index 2 at 300.
                             "START 00:01:25\nINDEX 00:04:00\n",
                             // Track 3: a pause of 75 frames.
                             "START 00:01:00\n"}) {
        EXPECT_NE(toc.find(line), std::string::npos) << line << "\n" << toc;
    }
    const ChildResult info = run_tool_on_drive(drive, {cd_info, "--no-header", "--no-device-info", kDrivePath});
    const std::string text = "CD-TEXT for Disc:\n\tTITLE: Disc Name\n\tPERFORMER: The Band\n"
                             "CD-TEXT for Track  1:\n\tTITLE: First One\n"
                             "CD-TEXT for Track  2:\n\tTITLE: Second\n\tSONGWRITER: A Writer\n"
                             "CD-TEXT for Track  3:\n\tTITLE: Third Song Title Long\n";
    EXPECT_NE(info.out.find(text), std::string::npos) << info.out;
}

} // namespace
