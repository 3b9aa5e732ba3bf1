// FLAC frames and WavPack blocks outside what their stream says of itself:
// a frame larger than the largest block, a frame that fails its CRC where a
// seek lands, a block past the stated total. Each is damage, wherever a read
// meets it.
#include "platform/little_endian.h"
#include "platform/posix/audio_file/audio_file.h"
#include "tests/disc_images.h"
#include "tests/flac_by_hand.h"
#include "tests/pattern_bytes.h"
#include "tests/posix/system.h"
#include "tests/reference_decoder.h"

#include <gtest/gtest.h>

namespace {

struct Read {
    APIRET status;
    std::string bytes;
    std::string failure;
};

class LosslessBounds : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
    }

    void TearDown() override {
        close_lossless_file(file);
        if (fd >= 0) {
            close_descriptor(fd);
        }
    }

    APIRET open(const std::string& path) {
        fd = open_for_reading(path);
        EXPECT_GE(fd, 0) << path;
        const APIRET status = open_lossless_file(fd, -1, file, reason);
        file.name = "x";
        return status;
    }

    Read read(std::int64_t sample, std::uint32_t samples) {
        std::string out(std::size_t{samples} * 4, '\0');
        const APIRET status =
            read_lossless_bytes(file, sample * 4, samples * 4, reinterpret_cast<std::uint8_t*>(out.data()));
        return Read{status, status == NO_ERROR ? out : "", file.failure};
    }

    // Each read of `samples` from `sample` gives those of `expected`, or
    // ERROR_CRC naming the first sample it did not deliver, `failed_at`.
    static constexpr std::int64_t kAllRead = -1;
    struct ReadCase {
        std::int64_t sample;
        std::uint32_t samples;
        std::int64_t failed_at;
    };
    void expect_reads(const std::vector<ReadCase>& cases, const std::string& expected) {
        for (const ReadCase& c : cases) {
            SCOPED_TRACE("from sample " + std::to_string(c.sample));
            const Read got = read(c.sample, c.samples);
            if (c.failed_at != kAllRead) {
                EXPECT_EQ(got.status, ERROR_CRC);
                EXPECT_EQ(got.failure, "x: damaged or cut short at sample " + std::to_string(c.failed_at));
            } else {
                EXPECT_EQ(got.status, NO_ERROR) << got.failure;
                EXPECT_TRUE(got.bytes ==
                            expected.substr(static_cast<std::size_t>(c.sample) * 4, std::size_t{c.samples} * 4));
            }
        }
    }

    std::string directory;
    LosslessFile file;
    int fd = -1;
    std::string reason;
};

// 16 sectors of the pattern: 9408 samples.
const std::string kSamples = pattern_bytes(0, 16);

// The stream as the format's own decoder reads it: the construction is FLAC.
void expect_flac_decodes(const std::string& path, const std::string& samples) {
    if (!missing_reference(path).empty()) {
        return; // the tests that compare with flac say it is missing
    }
    EXPECT_TRUE(reference_samples(path, 0, static_cast<std::int64_t>(samples.size() / 4)) == samples);
}

// The third frame holds 2352 samples, twice the largest block STREAMINFO
// gives; the four frames at the end, which the open decodes, fit it.
TEST_F(LosslessBounds, AFlacFrameLargerThanTheLargestBlockIsDamageWhereverAReadMeetsIt) {
    const FlacByHand stream{1176, 1176, 9408, {1176, 1176, 2352, 1176, 1176, 1176, 1176}};
    const std::string path = directory + "/large.flac";
    write_file(path, flac_by_hand(stream, kSamples));
    expect_flac_decodes(path, kSamples);
    ASSERT_EQ(open(path), NO_ERROR) << reason;
    EXPECT_EQ(file.total_bytes, 9408 * 4);
    // From the start on into the large frame (samples 2352 to 4703), then
    // seeks: past it, into its middle, its start, its last 100 samples (fewer
    // than a block) and its last, and past it again; then from before it on
    // into it.
    expect_reads({{0, 2352, kAllRead},
                  {2352, 588, 2352},
                  {4704, 1176, kAllRead},
                  {3000, 588, 3000},
                  {2352, 1, 2352},
                  {4604, 100, 4604},
                  {4703, 1, 4703},
                  {8232, 1176, kAllRead},
                  {2000, 588, 2352}},
                 kSamples);
}

// Eight frames of 1176 samples, the fourth (samples 3528 to 4703) with one
// bit of a sample changed. Each read starts where the one before did not
// end, so that it seeks; the last reads on from its seek into the damage.
TEST_F(LosslessBounds, ASeekIntoAFlacFrameThatFailsItsCrcIsDamage) {
    FlacByHand stream{1176, 1176, 9408, std::vector<std::uint32_t>(8, 1176)};
    std::string content = flac_by_hand(stream, kSamples);
    FlacByHand first_three = stream;
    first_three.blocks.resize(3);
    FlacByHand first_four = stream;
    first_four.blocks.resize(4);
    const std::size_t fourth = flac_by_hand(first_three, kSamples).size();
    const std::size_t fifth = flac_by_hand(first_four, kSamples).size();
    const std::string path = directory + "/damaged.flac";
    write_file(path, content);
    expect_flac_decodes(path, kSamples);
    content[(fourth + fifth) / 2] = static_cast<char>(content[(fourth + fifth) / 2] ^ 0x04);
    write_file(path, content);
    ASSERT_EQ(open(path), NO_ERROR) << reason;
    expect_reads({{6000, 588, kAllRead},
                  {3528, 1, 3528},
                  {4000, 588, 4000},
                  {4703, 1, 4703},
                  {4704, 1176, kAllRead},
                  {3527, 1, kAllRead},
                  {100, 588, kAllRead},
                  {3000, 588, 3528}},
                 kSamples);
}

// Every block without its checksum sub-block (id 0x2f) and its flag, as
// encoders before 5.0 wrote them, and stating `total` samples: a header
// edited so is no damage the blocks' own checks find.
std::string with_stated_total(const std::string& content, std::uint32_t total) {
    std::string out;
    std::size_t block = 0;
    while (block + 32 <= content.size()) {
        const auto* header = reinterpret_cast<const std::uint8_t*>(content.data() + block);
        const std::size_t block_end = block + 8 + load_le32(header + 4);
        std::string edited = content.substr(block, block_end - block);
        // Sub-blocks follow the 32-byte header: an id byte, then the size in
        // 16-bit words, in 1 byte or (id bit 0x80) 3 bytes.
        for (std::size_t at = 32; at < edited.size();) {
            const auto id = static_cast<std::uint8_t>(edited[at]);
            const auto* size = reinterpret_cast<const std::uint8_t*>(edited.data() + at + 1);
            const bool large = (id & 0x80) != 0;
            const std::size_t words =
                large ? std::size_t{size[0]} | std::size_t{size[1]} << 8 | std::size_t{size[2]} << 16
                      : std::size_t{size[0]};
            const std::size_t length = (large ? 4 : 2) + 2 * words;
            if ((id & 0x3f) == 0x2f) {
                edited.erase(at, length);
                continue;
            }
            at += length;
        }
        auto* edited_header = reinterpret_cast<std::uint8_t*>(edited.data());
        store_le32(edited_header + 4, static_cast<std::uint32_t>(edited.size() - 8));
        store_le32(edited_header + 12, total);                                        // the total's low 32 bits
        store_le32(edited_header + 24, load_le32(edited_header + 24) & ~0x10000000u); // no checksum follows
        out += edited;
        block = block_end;
    }
    return out;
}

// 30 sectors, 17640 samples, in blocks of 11025 (the encoder's quarter second),
// stating 15000: the second block runs 2640 samples past the total.
TEST_F(LosslessBounds, AWavpackBlockPastTheStatedTotalIsRefused) {
    const std::string path = directory + "/over.wv";
    make_disc(directory, "over", {"audio:30"}, {"--wavpack"});
    write_file(path, with_stated_total(read_file(path), 15000));
    // The format's own decoder finds the samples past the total too.
    if (tool_installed("/usr/bin/wvunpack")) {
        const ChildResult checked = run_program({"/usr/bin/wvunpack", "-q", "-y", "-v", path}, directory);
        EXPECT_NE(checked.err.find("file has 2640 extra samples"), std::string::npos) << checked.err;
    }
    ASSERT_EQ(open(path), NO_ERROR) << reason;
    EXPECT_EQ(file.total_bytes, 15000 * 4);
    const std::string expected = pattern_bytes(0, 30);
    expect_reads(
        {{0, 11025, kAllRead}, {11025, 1, 11025}, {14000, 1000, 14000}, {100, 588, kAllRead}, {10000, 5000, 11025}},
        expected);
}

} // namespace
