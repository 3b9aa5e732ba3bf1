// CHD images written by the tests' own writer (tests/chd_writer.cpp) from
// the generator's discs: the codecs chdman here cannot write, read as the
// sheet they were made from, and damaged maps and metadata chains refused
// with their reason. chdman reading the writer's cdzl file back checks the
// writer itself.
#include "tests/chd_writer.h"
#include "tests/disc_images.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <cstdio>

namespace {

const std::string kChdman = "/usr/bin/chdman";

std::string big_endian_64(std::uint64_t value) {
    std::string bytes;
    for (int shift = 56; shift >= 0; shift -= 8) {
        bytes += static_cast<char>(value >> shift & 0xff);
    }
    return bytes;
}

class WrittenChd : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
        sheet = make_disc(directory, "disc", {"audio:300", "audio:450", "audio:225"});
        const std::string bin = read_file(directory + "/disc.bin");
        tracks = {{"AUDIO", bin.substr(0, 300 * 2352)},
                  {"AUDIO", bin.substr(300 * 2352, 450 * 2352)},
                  {"AUDIO", bin.substr(750 * 2352)}};
    }

    ChildResult run(const std::vector<std::string>& arguments) {
        return run_korvex_program(arguments, directory, RunLimits{60, 0}); // a hang ends as SIGALRM
    }

    // The file lists as the sheet does and each track copies as the sheet's.
    void expect_same_disc(const std::string& bytes) {
        write_file(directory + "/x.chd", bytes);
        const ChildResult from_sheet = run({sheet, "t"});
        const ChildResult from_chd = run({"x.chd", "t"});
        EXPECT_EQ(from_chd.exit_code, 0) << from_chd.out;
        EXPECT_EQ(from_chd.out, from_sheet.out);
        for (const int t : {1, 2, 3}) {
            const std::string expected = copied_track(directory, sheet, t);
            EXPECT_FALSE(expected.empty());
            EXPECT_TRUE(copied_track(directory, "x.chd", t) == expected) << "track " << t;
        }
    }

    // The file is refused on opening with this reason.
    void expect_refused(const std::string& bytes, const std::string& reason) {
        write_file(directory + "/x.chd", bytes);
        const ChildResult result = run({"x.chd", "t"});
        EXPECT_EQ(result.out, kBanner + "Drive x.chd is invalid.\nx.chd: " + reason + "\n");
        EXPECT_EQ(result.exit_code, 3);
    }

    // Copying track 1 fails at hunk 0: status 23 for the read and 1 for the run.
    void expect_hunk_0_damaged(const std::string& bytes) {
        write_file(directory + "/x.chd", bytes);
        std::remove((directory + "/Track1.Wav").c_str());
        const ChildResult copied = run({"x.chd", "g", "1"});
        EXPECT_NE(copied.out.find("sys23: IOCD_READ_LONG error\nhunk 0: damaged CHD hunk\n"), std::string::npos)
            << copied.out;
        EXPECT_EQ(copied.exit_code, 1);
    }

    std::string directory;
    std::string sheet;
    std::vector<ChdTrackBytes> tracks;
};

TEST(ChdWriter, ItsCrcIsCrc16CcittFalse) {
    // The published check value of CRC-16/CCITT-FALSE.
    EXPECT_EQ(crc16_ccitt("123456789"), 0x29b1);
}

TEST_F(WrittenChd, ItsCdzlFileIsOneChdmanReads) {
    // chdman's extraction of the writer's file gives back the BIN it was
    // made from, so its header, metadata, map and CD framing are chdman's.
    if (!tool_installed(kChdman)) {
        GTEST_SKIP() << "chdman (Debian mame-tools) is not installed; scripts/install-deps installs it";
    }
    for (const std::uint32_t hunk_bytes : {19584u, 97920u}) {
        SCOPED_TRACE(hunk_bytes);
        write_file(directory + "/w.chd", write_chd(chd_layout(tracks, hunk_bytes, TestCodec::cdzl)).bytes);
        const ChildResult extracted =
            run_program({kChdman, "extractcd", "-i", "w.chd", "-o", "back.cue", "-ob", "back.bin", "-f"}, directory);
        EXPECT_EQ(extracted.exit_code, 0) << extracted.out << extracted.err;
        EXPECT_TRUE(read_file(directory + "/back.bin") == read_file(directory + "/disc.bin"));
        expect_same_disc(read_file(directory + "/w.chd"));
    }
}

TEST_F(WrittenChd, ReadsCdzsHunksWhoseBothPartsAreZstd) {
    // Hunks of 8 frames, and of 40, whose sectors' length takes 3 bytes.
    for (const std::uint32_t hunk_bytes : {19584u, 97920u}) {
        SCOPED_TRACE(hunk_bytes);
        const ChdLayout layout = chd_layout(tracks, hunk_bytes, TestCodec::cdzs);
        expect_same_disc(write_chd(layout).bytes);
        // Hunk 0 with its sectors' frame broken (its magic number changed),
        // with its sub-channel's frame broken, or with a sectors' frame whole
        // but a byte short.
        const std::string& stored = layout.hunks[0].stored;
        const std::size_t head = hunk_bytes / 2448 / 8 + (hunk_bytes < 65536 ? 2 : 3);
        const std::size_t sub_frame = stored.rfind("\x28\xb5\x2f\xfd");
        ASSERT_GT(sub_frame, head);
        ChdLayout broken = layout;
        for (const std::size_t at : {head, sub_frame}) {
            broken.hunks[0].stored = stored;
            broken.hunks[0].stored[at] ^= 1;
            expect_hunk_0_damaged(write_chd(broken).bytes);
        }
        broken.hunks[0].stored = encode_hunk(TestCodec::cdzs, chd_frames(tracks).substr(0, hunk_bytes), 1);
        expect_hunk_0_damaged(write_chd(broken).bytes);
    }
}

TEST_F(WrittenChd, ReadsHunksOfTheGenericZstdCodec) {
    expect_same_disc(write_chd(chd_layout(tracks, 19584, TestCodec::zstd)).bytes);
}

TEST_F(WrittenChd, RefusesAHunkThatRepeatsItselfOrALaterOne) {
    // Hunk 3 of 123 names itself, or hunk 7: no earlier hunk to decode it from.
    const ChdLayout layout = chd_layout(tracks, 19584, TestCodec::cdzl);
    for (const std::uint64_t repeats : {3u, 7u}) {
        SCOPED_TRACE(repeats);
        ChdLayout looping = layout;
        looping.hunks[3] = ChdEntry{5, "", repeats, 0};
        expect_refused(write_chd(looping).bytes, "damaged CHD map: hunk 3 repeats no earlier hunk");
    }
}

TEST_F(WrittenChd, RefusesAMetadataChainThatLoops) {
    // The last track's entry leads back to the first; or an entry after the
    // tracks, of another tag, leads to itself.
    ChdLayout layout = chd_layout(tracks, 19584, TestCodec::cdzl);
    ChdBytes back = write_chd(layout);
    back.bytes.replace(back.metadata_at[2] + 8, 8, big_endian_64(back.metadata_at[0]));
    expect_refused(back.bytes, "damaged CHD metadata");
    layout.metadata.push_back({"XTRA", "more"});
    ChdBytes itself = write_chd(layout);
    itself.bytes.replace(itself.metadata_at[3] + 8, 8, big_endian_64(itself.metadata_at[3]));
    expect_refused(itself.bytes, "damaged CHD metadata");
}

TEST_F(WrittenChd, ReadsTheMapsKindsInAnyCompleteCode) {
    // The 16 kinds' code lengths: kind 0 one bit, kinds 4 and 5 two; or kind
    // 0 alone in a one-bit code, which MAME's code allows.
    ChdLayout layout = chd_layout(tracks, 19584, TestCodec::cdzl);
    for (const std::vector<std::uint8_t>& lengths :
         {std::vector<std::uint8_t>{1, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
          std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}) {
        layout.kind_lengths = lengths;
        expect_same_disc(write_chd(layout).bytes);
    }
}

TEST_F(WrittenChd, RefusesAMapWhoseKindsCodeIsIncompleteOrOverfull) {
    // Kinds 0, 4 and 5 of two bits each leave a two-bit code unused; three
    // one-bit codes are one too many.
    ChdLayout layout = chd_layout(tracks, 19584, TestCodec::cdzl);
    for (const std::vector<std::uint8_t>& lengths :
         {std::vector<std::uint8_t>{2, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
          std::vector<std::uint8_t>{1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}) {
        layout.kind_lengths = lengths;
        expect_refused(write_chd(layout).bytes, "damaged CHD map");
    }
}

} // namespace
