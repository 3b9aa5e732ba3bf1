// FLAC and WavPack files of disc images, decoded by the drive layer: the
// bytes against the formats' own decoders, seeks, damage, and the shapes no
// CD holds.
#include "platform/posix/audio_file/audio_file.h"
#include "tests/disc_images.h"
#include "tests/pattern_bytes.h"
#include "tests/posix/system.h"
#include "tests/reference_decoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

constexpr std::uint32_t kPassBytes = CDROM_MAX_SECTORS_PER_READ * CDROM_RAW_SECTOR_BYTES; // one read of a copy
constexpr std::uint32_t kSamplesPerPass = kPassBytes / 4;                                 // 15876

struct Decoded {
    APIRET status;
    std::string bytes;
};

class LosslessFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
    }

    void TearDown() override {
        close_file();
    }

    // BASE.flac or BASE.wv (`codec` is "--flac" or "--wavpack") of the
    // generator's pattern for these tracks.
    std::string make(const std::string& codec, const std::string& base, const std::vector<std::string>& tracks,
                     std::vector<std::string> options = {}) {
        options.insert(options.begin(), codec);
        make_disc(directory, base, tracks, options);
        return directory + "/" + base + (codec == "--flac" ? ".flac" : ".wv");
    }

    APIRET open(const std::string& path, const std::string& correction = "") {
        close_file();
        fd = open_for_reading(path);
        correction_fd = correction.empty() ? -1 : open_for_reading(correction);
        EXPECT_GE(fd, 0) << path;
        reason.clear();
        return open_lossless_file(fd, correction_fd, file, reason);
    }

    void close_file() {
        close_lossless_file(file);
        for (int* descriptor : {&fd, &correction_fd}) {
            if (*descriptor >= 0) {
                close_descriptor(*descriptor);
            }
            *descriptor = -1;
        }
    }

    Decoded read(std::int64_t offset, std::uint32_t bytes) {
        std::string out(bytes, '\0');
        const APIRET status = read_lossless_bytes(file, offset, bytes, reinterpret_cast<std::uint8_t*>(out.data()));
        return Decoded{status, out};
    }

    // Reads the file from `offset` to its end in passes of a copy; stops at
    // the first failure, whose status it gives with the bytes read before it.
    Decoded read_on(std::int64_t offset) {
        Decoded all{NO_ERROR, ""};
        while (offset < file.total_bytes) {
            const auto bytes =
                static_cast<std::uint32_t>(std::min<std::int64_t>(kPassBytes, file.total_bytes - offset));
            const Decoded pass = read(offset, bytes);
            if (pass.status != NO_ERROR) {
                return Decoded{pass.status, all.bytes};
            }
            all.bytes += pass.bytes;
            offset += bytes;
        }
        return all;
    }

    std::string directory;
    LosslessFile file;
    int fd = -1;
    int correction_fd = -1;
    std::string reason;
};

class EachCodec : public LosslessFileTest, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Codecs, EachCodec, ::testing::Values("--flac", "--wavpack"),
                         [](const ::testing::TestParamInfo<const char*>& codec) {
                             return std::string(codec.param + 2);
                         });

TEST_P(EachCodec, DecodesAsTheFormatsOwnDecoderDoes) {
    const std::string path = make(GetParam(), "disc", {"audio:300", "audio:200"});
    ASSERT_EQ(open(path), NO_ERROR) << reason;
    EXPECT_EQ(file.total_bytes, 1176000); // 500 sectors of 2352 bytes
    const Decoded whole = read_on(0);
    ASSERT_EQ(whole.status, NO_ERROR);
    EXPECT_TRUE(whole.bytes == pattern_bytes(0, 500));
    EXPECT_EQ(file.seeks, 0u);
    if (!missing_reference(path).empty()) {
        GTEST_SKIP() << missing_reference(path) << " is not installed; scripts/install-deps installs it";
    }
    EXPECT_TRUE(whole.bytes == reference_samples(path, 0, 294000));
}

TEST_P(EachCodec, SeeksToTheExactSampleOnlyWhenAReadDoesNotFollowOn) {
    const std::string path = make(GetParam(), "disc", {"audio:500"});
    ASSERT_EQ(open(path), NO_ERROR) << reason;
    // Sample 5000 lies inside a FLAC frame (of 4096 samples) and a WavPack block.
    std::string bytes;
    for (int pass = 0; pass < 3; ++pass) {
        const Decoded read_pass = read(20000 + std::int64_t{pass} * kPassBytes, kPassBytes);
        ASSERT_EQ(read_pass.status, NO_ERROR);
        bytes += read_pass.bytes;
        EXPECT_EQ(file.seeks, 1u) << "pass " << pass;
    }
    EXPECT_TRUE(bytes == pattern_bytes(0, 500).substr(20000, 3 * kPassBytes));
    // Back to the start, then on from there without another seek.
    const Decoded start = read(0, 4);
    EXPECT_EQ(start.status, NO_ERROR);
    EXPECT_EQ(file.seeks, 2u);
    const Decoded after = read(4, 8);
    EXPECT_EQ(after.status, NO_ERROR);
    EXPECT_EQ(file.seeks, 2u);
    EXPECT_TRUE(start.bytes + after.bytes == pattern_bytes(0, 1).substr(0, 12));
    if (!missing_reference(path).empty()) {
        GTEST_SKIP() << missing_reference(path) << " is not installed; scripts/install-deps installs it";
    }
    EXPECT_TRUE(bytes == reference_samples(path, 5000, 5000 + 3 * kSamplesPerPass));
}

// A FLAC file cut short is refused at its open (its frames hold fewer
// samples than it claims); cut while it is open, or a WavPack file cut
// before, it fails the read after the samples it still holds.
TEST_P(EachCodec, AFileCutShortIsAReadErrorAfterTheSamplesItHolds) {
    const std::string path = make(GetParam(), "disc", {"audio:500"});
    const bool flac = std::string(GetParam()) == "--flac";
    const auto cut = std::filesystem::file_size(path) * 6 / 10;
    if (!flac) {
        std::filesystem::resize_file(path, cut);
    }
    ASSERT_EQ(open(path), NO_ERROR) << reason;
    if (flac) {
        std::filesystem::resize_file(path, cut);
    }
    file.name = "disc";
    const Decoded decoded = read_on(0);
    EXPECT_EQ(decoded.status, ERROR_CRC);
    // The failure names the first sample the read did not deliver: inside
    // the pass that failed, and for FLAC the start of a frame of 4096.
    const std::string named = "disc: damaged or cut short at sample ";
    ASSERT_EQ(file.failure.substr(0, named.size()), named);
    const long long failed_at = std::stoll(file.failure.substr(named.size()));
    const auto pass_start = static_cast<long long>(decoded.bytes.size() / 4);
    EXPECT_GE(failed_at, pass_start);
    EXPECT_LT(failed_at, pass_start + kSamplesPerPass);
    if (flac) {
        EXPECT_EQ(failed_at % 4096, 0);
    }
    EXPECT_GT(decoded.bytes.size(), 0u);
    EXPECT_LT(decoded.bytes.size(), 500u * CDROM_RAW_SECTOR_BYTES);
    EXPECT_TRUE(decoded.bytes == pattern_bytes(0, 500).substr(0, decoded.bytes.size()));
    // A seek past the cut fails too.
    EXPECT_EQ(read(490 * CDROM_RAW_SECTOR_BYTES, CDROM_RAW_SECTOR_BYTES).status, ERROR_CRC);
}

TEST_P(EachCodec, ADamagedFrameIsAReadErrorNeverOtherSamples) {
    const std::string path = make(GetParam(), "disc", {"audio:500"});
    std::string content = read_file(path);
    for (std::size_t i = content.size() / 2; i < content.size() / 2 + 4; ++i) {
        content[i] = static_cast<char>(content[i] ^ 0x5A);
    }
    write_file(path, content);
    ASSERT_EQ(open(path), NO_ERROR) << reason;
    const Decoded decoded = read_on(0);
    EXPECT_EQ(decoded.status, ERROR_CRC);
    EXPECT_GT(decoded.bytes.size(), 0u);
    EXPECT_TRUE(decoded.bytes == pattern_bytes(0, 500).substr(0, decoded.bytes.size()));
    // The start of the file is still read after the failure.
    const Decoded start = read(0, kPassBytes);
    EXPECT_EQ(start.status, NO_ERROR);
    EXPECT_TRUE(start.bytes == pattern_bytes(0, CDROM_MAX_SECTORS_PER_READ));
}

// The WavPack file with the checksum sub-block (id 0x2f) of its fourth block
// removed, and its flag cleared, as encoders before 5.0 wrote every block: damage there shows only
// in the block's CRC of its samples, at the block's end.
std::string without_fourth_block_checksum(std::string content) {
    std::size_t block = 0;
    for (int skip = 0; skip < 3; ++skip) {
        block += 8 + load_le32(reinterpret_cast<const std::uint8_t*>(content.data() + block + 4));
    }
    const std::size_t block_end =
        block + 8 + load_le32(reinterpret_cast<const std::uint8_t*>(content.data() + block + 4));
    // Sub-blocks follow the 32-byte header: an id byte, then the size in
    // 16-bit words, in 1 byte or (id bit 0x80) 3 bytes.
    std::size_t at = block + 32;
    while (at < block_end) {
        const auto id = static_cast<std::uint8_t>(content[at]);
        const bool large = (id & 0x80) != 0;
        std::size_t words = static_cast<std::uint8_t>(content[at + 1]);
        if (large) {
            words |= std::size_t{static_cast<std::uint8_t>(content[at + 2])} << 8 |
                     std::size_t{static_cast<std::uint8_t>(content[at + 3])} << 16;
        }
        const std::size_t length = (large ? 4 : 2) + 2 * words;
        if ((id & 0x3f) == 0x2f) {
            content.erase(at, length);
            const std::uint32_t size = load_le32(reinterpret_cast<const std::uint8_t*>(content.data() + block + 4));
            store_le32(reinterpret_cast<std::uint8_t*>(content.data() + block + 4),
                       size - static_cast<std::uint32_t>(length));
            // The header's flags (at 24) say a checksum follows in bit 0x10000000.
            const std::uint32_t flags = load_le32(reinterpret_cast<const std::uint8_t*>(content.data() + block + 24));
            store_le32(reinterpret_cast<std::uint8_t*>(content.data() + block + 24), flags & ~0x10000000u);
            // A byte of the samples' bitstream, halfway through the block.
            const std::size_t middle = block + (block_end - length - block) / 2;
            content[middle] = static_cast<char>(content[middle] ^ 0x10);
            return content;
        }
        at += length;
    }
    ADD_FAILURE() << "the fourth block has no checksum";
    return content;
}

TEST_F(LosslessFileTest, AWavpackBlockWithoutChecksumIsCheckedWholeBeforeAnySampleOfIt) {
    const std::string path = make("--wavpack", "old", {"audio:500"});
    write_file(path, without_fourth_block_checksum(read_file(path)));
    ASSERT_EQ(open(path), NO_ERROR) << reason;
    const std::string expected = pattern_bytes(0, 500);
    // A sector at a time, so that most reads end inside a block.
    std::uint32_t sector = 0;
    APIRET status = NO_ERROR;
    for (; sector < 500 && status == NO_ERROR; ++sector) {
        const Decoded decoded = read(std::int64_t{sector} * CDROM_RAW_SECTOR_BYTES, CDROM_RAW_SECTOR_BYTES);
        status = decoded.status;
        if (status == NO_ERROR) {
            ASSERT_TRUE(decoded.bytes ==
                        expected.substr(std::size_t{sector} * CDROM_RAW_SECTOR_BYTES, CDROM_RAW_SECTOR_BYTES))
                << "sector " << sector;
        }
    }
    EXPECT_EQ(status, ERROR_CRC);
    EXPECT_GT(sector, 1u); // the blocks before the damaged one are read
}

TEST_F(LosslessFileTest, AMismatchedMd5FailsTheReadThatDecodesTheLastFrameInOrder) {
    const std::string path = make("--flac", "disc", {"audio:500"});
    std::string content = read_file(path);
    // The MD5 signature ends STREAMINFO: after "fLaC", the block's 4-byte
    // header and 18 bytes of other fields.
    content[26] = static_cast<char>(content[26] ^ 0x01);
    write_file(path, content);
    ASSERT_EQ(open(path), NO_ERROR) << reason;
    // 294000 samples in passes of 15876: the 19th pass, from sample 285768,
    // decodes the last frame (from 71 x 4096 = 290816).
    for (int pass = 0; pass < 18; ++pass) {
        EXPECT_EQ(read(std::int64_t{pass} * kPassBytes, kPassBytes).status, NO_ERROR) << "pass " << pass;
    }
    EXPECT_EQ(read(18 * std::int64_t{kPassBytes}, 294000 * 4 - 18 * kPassBytes).status, ERROR_CRC);
    // Read after a seek, the file's samples are not all decoded in order:
    // its signature is not checked.
    ASSERT_EQ(open(path), NO_ERROR);
    const Decoded rest = read_on(kPassBytes);
    EXPECT_EQ(rest.status, NO_ERROR);
    EXPECT_TRUE(rest.bytes == pattern_bytes(CDROM_MAX_SECTORS_PER_READ, 500 - CDROM_MAX_SECTORS_PER_READ));
}

TEST_F(LosslessFileTest, AFlacFrameLargerThanTheStreamSaysIsDamage) {
    const std::string path = make("--flac", "disc", {"audio:20"});
    std::string content = read_file(path);
    // STREAMINFO's largest frame (big-endian, after "fLaC", the block's
    // header and the smallest frame) from 4096 samples down to 1024.
    content[10] = 0x04;
    content[11] = 0x00;
    write_file(path, content);
    // The open decodes the last frame (3568 samples), which does not fit.
    EXPECT_EQ(open(path), ERROR_BAD_FORMAT);
    EXPECT_EQ(reason, "is a damaged FLAC file");
}

// STREAMINFO giving neither its largest block nor its largest frame (bytes
// 10 and 11, 15 to 17 of the file), and cut short: the open still looks at
// the last frames, and ends.
TEST_F(LosslessFileTest, AFlacFileOfNoLargestBlockOrFrameIsRefusedAsDamaged) {
    const std::string path = make("--flac", "disc", {"audio:20"});
    std::string content = read_file(path);
    for (const std::size_t at : {10, 11, 15, 16, 17}) {
        content[at] = '\0';
    }
    write_file(path, content.substr(0, content.size() - 100));
    const ChildResult result = run_in_child([&] {
        end_after(20);
        const APIRET status = open(path);
        std::printf("%u %s", status, reason.c_str());
        return 0;
    });
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.out, "11 is a damaged FLAC file");
}

TEST_F(LosslessFileTest, RefusesWhatNoCdHoldsWithTheReason) {
    struct Case {
        const char* codec;
        std::vector<std::string> options;
        const char* reason;
    };
    const Case cases[] = {
        {"--flac", {"--bits", "24"}, "is 24-bit, a CD holds 16"},
        {"--wavpack", {"--bits", "24"}, "is 24-bit, a CD holds 16"},
        {"--flac", {"--rate", "96000"}, "is 96000 Hz, a CD holds 44100"},
        {"--wavpack", {"--rate", "48000"}, "is 48000 Hz, a CD holds 44100"},
        {"--flac", {"--channels", "1"}, "is mono, a CD holds 2 channels"},
        {"--wavpack", {"--channels", "1"}, "is mono, a CD holds 2 channels"},
        {"--flac", {"--channels", "6"}, "has 6 channels, a CD holds 2"},
        {"--wavpack", {"--channels", "6"}, "has 6 channels, a CD holds 2"},
        {"--flac", {"--no-length"}, "gives no length"},
        {"--wavpack", {"--hybrid"}, "is hybrid WavPack without its correction file"},
    };
    for (const Case& c : cases) {
        const std::string path = make(c.codec, "odd", {"audio:20"}, c.options);
        EXPECT_EQ(open(path), ERROR_BAD_FORMAT) << c.reason;
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(file.flac, nullptr);
        EXPECT_EQ(file.wavpack, nullptr);
    }
}

TEST_P(EachCodec, RefusesReadsOffTheSamplesOfTheFile) {
    const std::string path = make(GetParam(), "disc", {"audio:10"}); // 23520 bytes
    ASSERT_EQ(open(path), NO_ERROR) << reason;
    const struct {
        std::int64_t offset;
        std::uint32_t bytes;
    } cases[] = {{2, 4}, {0, 6}, {-4, 4}, {23516, 8}, {23524, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.offset, c.bytes).status, ERROR_INVALID_PARAMETER) << c.offset << " " << c.bytes;
    }
    EXPECT_EQ(read(23516, 4).status, NO_ERROR);
    // Nothing is read through a decoder that was refused.
    ASSERT_EQ(open(make(GetParam(), "odd", {"audio:10"}, {"--bits", "24"})), ERROR_BAD_FORMAT);
    EXPECT_EQ(read(0, 0).status, ERROR_INVALID_HANDLE);
}

TEST_F(LosslessFileTest, AHybridWavpackFileWithItsCorrectionFileIsLossless) {
    const std::string path = make("--wavpack", "hybrid", {"audio:100"}, {"--hybrid"});
    ASSERT_EQ(open(path, path + "c"), NO_ERROR) << reason;
    const Decoded decoded = read_on(0);
    EXPECT_EQ(decoded.status, NO_ERROR);
    EXPECT_TRUE(decoded.bytes == pattern_bytes(0, 100));
}

TEST_F(LosslessFileTest, AWavpackFileWithoutItsLengthInTheHeaderHasTheLengthOfItsBlocks) {
    const std::string path = make("--wavpack", "stream", {"audio:10"}, {"--no-length"});
    ASSERT_EQ(open(path), NO_ERROR) << reason;
    EXPECT_EQ(file.total_bytes, 23520); // 10 sectors
    EXPECT_TRUE(read_on(0).bytes == pattern_bytes(0, 10));
}

TEST_F(LosslessFileTest, ReadsFilesTheFormatsOwnEncodersMake) {
    if (!tool_installed("/usr/bin/flac") || !tool_installed("/usr/bin/wavpack")) {
        GTEST_SKIP() << "flac or wavpack (Debian flac, wavpack) is not installed; scripts/install-deps installs them";
    }
    make_disc(directory, "disc", {"audio:300"});
    const std::string raw_in = "--raw-pcm=44100,16,2,le";
    struct Case {
        std::vector<std::string> argv;
        const char* file;
        const char* correction;
    };
    const Case cases[] = {
        // The strongest setting, in blocks of 1152 samples.
        {{"/usr/bin/flac", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "--channels=2",
          "--bps=16", "--sample-rate=44100", "-8", "-b", "1152", "-o", "best.flac", "disc.bin"},
         "best.flac",
         ""},
        {{"/usr/bin/wavpack", "-q", "-y", "-hh", "-x3", raw_in, "disc.bin", "-o", "best.wv"}, "best.wv", ""},
        // Hybrid at 3 bits a sample with its correction file.
        {{"/usr/bin/wavpack", "-q", "-y", "-b3", "-c", raw_in, "disc.bin", "-o", "hybrid.wv"},
         "hybrid.wv",
         "hybrid.wvc"},
    };
    for (const Case& c : cases) {
        const ChildResult encoded = run_program(c.argv, directory);
        ASSERT_EQ(encoded.exit_code, 0) << encoded.err;
        const std::string correction = *c.correction != '\0' ? directory + "/" + c.correction : "";
        ASSERT_EQ(open(directory + "/" + c.file, correction), NO_ERROR) << c.file << ": " << reason;
        const Decoded middle = read(150 * CDROM_RAW_SECTOR_BYTES + 1000 * 4, 10 * CDROM_RAW_SECTOR_BYTES);
        EXPECT_EQ(middle.status, NO_ERROR) << c.file;
        EXPECT_TRUE(middle.bytes ==
                    pattern_bytes(0, 300).substr(150 * CDROM_RAW_SECTOR_BYTES + 4000, 10 * CDROM_RAW_SECTOR_BYTES))
            << c.file;
        const Decoded whole = read_on(0);
        EXPECT_EQ(whole.status, NO_ERROR) << c.file;
        EXPECT_TRUE(whole.bytes == pattern_bytes(0, 300)) << c.file;
    }
}

TEST_F(LosslessFileTest, OneFileATrackWithEachIndex00PartAtTheEndOfThePreviousFile) {
    const std::string sheet = make_disc(directory, "album", {"audio:100", "audio:50", "audio:30"},
                                        {"--flac", "--split", "--index0", "28", "--gaps-after"});
    // Track 2's INDEX 00 at disc sector 72 is sector 72 of the first file,
    // track 3's at 122 is sector 22 of the second.
    EXPECT_EQ(read_file(sheet), "FILE \"album-01.flac\" WAVE\n"
                                "  TRACK 01 AUDIO\n"
                                "    INDEX 01 00:00:00\n"
                                "  TRACK 02 AUDIO\n"
                                "    INDEX 00 00:00:72\n"
                                "FILE \"album-02.flac\" WAVE\n"
                                "    INDEX 01 00:00:00\n"
                                "  TRACK 03 AUDIO\n"
                                "    INDEX 00 00:00:22\n"
                                "FILE \"album-03.flac\" WAVE\n"
                                "    INDEX 01 00:00:00\n");
    const std::int32_t bounds[] = {0, 100, 150, 180};
    for (int t = 0; t < 3; ++t) {
        const std::string path = directory + "/album-0" + std::to_string(t + 1) + ".flac";
        ASSERT_EQ(open(path), NO_ERROR) << path << ": " << reason;
        EXPECT_TRUE(read_on(0).bytes == pattern_bytes(bounds[t], bounds[t + 1] - bounds[t])) << path;
    }
}

// Taggers put an ID3v2 tag at the head of FLAC and WavPack files alike; one
// with a cover picture may be larger than a megabyte.
TEST_P(EachCodec, FindsTheFileBehindAnId3Tag) {
    const std::string plain = read_file(make(GetParam(), "tagged", {"audio:30"}));
    const std::string path = directory + "/tagged" + (std::string(GetParam()) == "--flac" ? ".flac" : ".wv");
    const struct {
        const char* header; // "ID3", version 4.0, flags, the size as four 7-bit bytes
        std::size_t bytes;  // what follows the header
    } tags[] = {
        {"ID3\x04\x00\x00\x00\x00\x01\x48", 200},      // 1 x 128 + 72
        {"ID3\x04\x00\x00\x00\x4C\x00\x00", 1245184},  // 76 x 16384
        {"ID3\x04\x00\x10\x00\x00\x00\x64", 100 + 10}, // a footer after the 100 bytes
        {"ID3\x04\x00\x00\x01\x00\x00\x00", 2097152},  // 1 x 2^21
    };
    for (const auto& tag : tags) {
        write_file(path, std::string(tag.header, 10) + std::string(tag.bytes, '\0') + plain);
        SCOPED_TRACE(tag.bytes);
        ASSERT_EQ(open(path), NO_ERROR) << reason;
        EXPECT_EQ(file.format, std::string(GetParam()) == "--flac" ? LosslessFormat::flac : LosslessFormat::wavpack);
        EXPECT_EQ(file.total_bytes, 30 * 2352);
        EXPECT_TRUE(read_on(0).bytes == pattern_bytes(0, 30));
        // Also after a seek into the middle.
        const Decoded middle = read(17 * 2352, 2352);
        EXPECT_EQ(middle.status, NO_ERROR);
        EXPECT_TRUE(middle.bytes == pattern_bytes(17, 1));
        // The format's own decoder reads the tagged file alike, where it
        // finds the samples: wvunpack looks no further than a megabyte, libFLAC
        // passes over no footer.
        if (missing_reference(path).empty() && tag.bytes < 1000000 && tag.header[5] == 0) {
            EXPECT_TRUE(read_on(0).bytes == reference_samples(path, 0, 30 * 588));
        }
    }
}

TEST_F(LosslessFileTest, LeavesOtherFilesAlone) {
    make_disc(directory, "raw", {"audio:2"});
    make_disc(directory, "wave", {"audio:2"}, {"--wav"});
    write_file(directory + "/song.mp3", std::string("ID3\x03\x00\x00\x00\x00\x00\x02\0\0\xFF\xFB\x90\x00", 16));
    write_file(directory + "/tiny", "fLa");
    for (const char* name : {"raw.bin", "wave-01.wav", "song.mp3", "tiny"}) {
        EXPECT_EQ(open(directory + "/" + name), ERROR_INVALID_DATA) << name;
        EXPECT_EQ(file.format, LosslessFormat::none) << name;
    }
}

TEST_F(LosslessFileTest, AFileThatCannotBeReadSaysSo) {
    // A directory opens for reading, but every read of it fails.
    fd = open_for_reading(directory);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(open_lossless_file(fd, -1, file, reason), ERROR_READ_FAULT);
    EXPECT_EQ(reason, "cannot be read");
}

// One damaged copy of `original`: bytes changed, cut, inserted or zeroed.
std::string damage(std::mt19937& random, std::string content) {
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !content.empty(); ++e) {
        const std::size_t at = random() % content.size();
        switch (random() % 4) {
        case 0:
            content[at] = static_cast<char>(content[at] ^ (1 + random() % 255));
            break;
        case 1:
            content.resize(at);
            break;
        case 2:
            content.insert(at, 1 + random() % 8, static_cast<char>(random()));
            break;
        default:
            content.replace(at, std::min<std::size_t>(1 + random() % 64, content.size() - at),
                            std::min<std::size_t>(1 + random() % 64, content.size() - at), '\0');
            break;
        }
    }
    return content;
}

TEST_F(LosslessFileTest, DamagedFilesGiveTheirSamplesOrAFailureNeverOthers) {
    const std::string flac = make("--flac", "fuzz", {"audio:60"});
    const std::string wavpack = make("--wavpack", "fuzz", {"audio:60"});
    const std::string hybrid = make("--wavpack", "hybrid", {"audio:60"}, {"--hybrid"});
    // The third kind: a hybrid file whole, its correction file damaged.
    const std::string originals[] = {read_file(flac), read_file(wavpack), read_file(hybrid + "c")};
    const std::string expected = pattern_bytes(0, 60);
    const ChildResult result = run_in_child([&] {
        end_after(240);
        std::mt19937 random(1412);
        int wrong = 0;
        for (int run = 0; run < 450; ++run) {
            const int kind = run % 3;
            const std::string path = kind == 0   ? directory + "/damaged.flac"
                                     : kind == 1 ? directory + "/damaged.wv"
                                                 : hybrid;
            const std::string damaged = kind == 2 ? directory + "/damaged.wvc" : path;
            write_file(damaged, damage(random, originals[kind]));
            if (open(path, kind == 2 ? damaged : "") != NO_ERROR) {
                continue;
            }
            // Passes in order, then reads at random places.
            for (int pass = 0; pass < 12; ++pass) {
                const std::int64_t offset = pass < 6 ? pass * std::int64_t{6 * CDROM_RAW_SECTOR_BYTES}
                                                     : 4 * static_cast<std::int64_t>(random() % (file.total_bytes / 4));
                const auto bytes = static_cast<std::uint32_t>(
                    std::min<std::int64_t>(6 * CDROM_RAW_SECTOR_BYTES, file.total_bytes - offset));
                if (offset >= file.total_bytes) {
                    continue;
                }
                const Decoded decoded = read(offset, bytes);
                const bool right = offset + bytes <= static_cast<std::int64_t>(expected.size()) &&
                                   decoded.bytes == expected.substr(static_cast<std::size_t>(offset), bytes);
                if (decoded.status == NO_ERROR && !right) {
                    std::printf("run %d: wrong samples at %lld\n", run, static_cast<long long>(offset));
                    ++wrong;
                }
            }
        }
        close_file();
        return wrong > 100 ? 100 : wrong;
    });
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(result.err, "");
}

} // namespace
