// The generator's own bytes where no reader of the program checks them: the
// sync and header of its raw data sectors, and the chunks that end a Nero
// image. Expectations are worked out by hand.
#include "platform/little_endian.h"
#include "tests/disc_images.h"
#include "tests/posix/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A raw data sector begins with 00, ten FF and 00, then its disc address as
// BCD minute, second and frame (the address plus the 150 sectors of the
// first pregap) and its mode.
TEST(MakeDisc, DataSectorsCarryTheirSyncAndAddress) {
    const std::string directory = make_temp_directory();
    make_disc(directory, "data", {"audio:4400", "mode1:100", "mode2:100"});
    const std::string bin = read_file(directory + "/data.bin");
    ASSERT_EQ(bin.size(), 4600u * 2352);
    struct Case {
        std::size_t address;
        std::string header; // bytes 12 to 15
    };
    const Case cases[] = {
        {4400, std::string("\x01\x00\x50\x01", 4)}, // 4550 frames: 01:00:50, mode 1
        {4463, std::string("\x01\x01\x38\x01", 4)}, // 4613 frames: 01:01:38
        {4500, std::string("\x01\x02\x00\x02", 4)}, // 4650 frames: 01:02:00, mode 2
        {4599, std::string("\x01\x03\x24\x02", 4)}, // 4749 frames: 01:03:24
    };
    const std::string sync = std::string(1, '\0') + std::string(10, '\xFF') + std::string(1, '\0');
    for (const Case& c : cases) {
        const std::string sector = bin.substr(c.address * 2352, 2352);
        EXPECT_EQ(sector.substr(0, 12), sync) << "sector " << c.address;
        EXPECT_EQ(sector.substr(12, 4), c.header) << "sector " << c.address;
    }
    // An audio sector has no sync: its first word is its address times 1024.
    EXPECT_EQ(bin.substr(10 * 2352, 4), std::string("\x00\x28\x00\x00", 4)); // 10240 = 0x2800
}

// After the sectors: ETN2 (its length, 32, then the track's offset and
// length in bytes, mode 7 for audio, its first sector), END!, then NER5 and
// where the chunks begin, all big-endian. Two sectors are 4704 = 0x1260 bytes.
TEST(MakeDisc, ANeroImageEndsWithItsTrackList) {
    const std::string directory = make_temp_directory();
    make_disc(directory, "nero", {"audio:2"}, {"--nrg"});
    const std::string nrg = read_file(directory + "/nero.nrg");
    const char footer[] = "ETN2\0\0\0\x20"
                          "\0\0\0\0\0\0\0\0"
                          "\0\0\0\0\0\0\x12\x60"
                          "\0\0\0\x07"
                          "\0\0\0\0"
                          "\0\0\0\0\0\0\0\0"
                          "END!\0\0\0\0"
                          "NER5\0\0\0\0\0\0\x12\x60";
    const std::string expected(footer, sizeof footer - 1);
    ASSERT_EQ(nrg.size(), 4704 + expected.size());
    EXPECT_EQ(nrg.substr(4704), expected);
}

// Nero's oldest track-at-once list: TINF (its length, 12, then the track's
// offset, length in bytes and mode, no first sector), END!, then NERO and
// where the chunks begin in 32 bits.
TEST(MakeDisc, AnOldNeroImageEndsWithItsTinfList) {
    const std::string directory = make_temp_directory();
    make_disc(directory, "nero", {"audio:2"}, {"--nrg", "--tinf"});
    const std::string nrg = read_file(directory + "/nero.nrg");
    const char footer[] = "TINF\0\0\0\x0c"
                          "\0\0\0\0"
                          "\0\0\x12\x60"
                          "\0\0\0\x07"
                          "END!\0\0\0\0"
                          "NERO\0\0\x12\x60";
    const std::string expected(footer, sizeof footer - 1);
    ASSERT_EQ(nrg.size(), 4704 + expected.size());
    EXPECT_EQ(nrg.substr(4704), expected);
}

// A tone track holds round(8000 sin(2 pi f n / 44100)) on both channels, f
// being 220 Hz for track 1 and 330 Hz for track 2, n counted from the
// track's own start (worked out with a calculator).
TEST(MakeDisc, ToneTracksStartTheirSineAtTheirOwnStart) {
    const std::string directory = make_temp_directory();
    make_disc(directory, "tone", {"audio:10", "audio:10"}, {"--tone"});
    const std::string bin = read_file(directory + "/tone.bin");
    ASSERT_EQ(bin.size(), 20u * 2352);
    const auto stereo = [](const std::vector<int>& samples) {
        std::string bytes(samples.size() * 4, '\0');
        auto* at = reinterpret_cast<std::uint8_t*>(bytes.data());
        for (const int sample : samples) {
            store_le16(at, static_cast<std::uint16_t>(sample));
            store_le16(at + 2, static_cast<std::uint16_t>(sample));
            at += 4;
        }
        return bytes;
    };
    EXPECT_EQ(bin.substr(0, 16), stereo({0, 251, 501, 751}));
    EXPECT_EQ(bin.substr(10 * 2352, 16), stereo({0, 376, 751, 1125}));
}

} // namespace
