// A CHD's pauses: each track's PREGAP of its CHT2 metadata, stored in its
// frames (PGTYPE V...) or laid as silence, as the driver answers the
// request for each sector's position; chdman, the format's own tool,
// tells the pregaps it wrote.
#include "tests/disc_images.h"
#include "tests/image_marks_requests.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

namespace {

const std::string kChdman = "/usr/bin/chdman";

class ChdMarks : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tool_installed(kChdman)) {
            GTEST_SKIP() << "chdman (Debian mame-tools) is not installed; scripts/install-deps installs it";
        }
        directory = make_temp_directory();
    }

    void make_chd(const std::string& sheet, const std::string& chd) {
        const ChildResult made = run_program({kChdman, "createcd", "-i", sheet, "-o", chd, "-f"}, directory);
        ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    }

    // The text of the CHT2 entry of track `track`, as chdman dumps it.
    std::string metadata(const std::string& chd, int track) {
        const ChildResult dumped = run_program(
            {kChdman, "dumpmeta", "-i", chd, "-t", "CHT2", "-ix", std::to_string(track - 1), "-o", "meta.txt", "-f"},
            directory);
        EXPECT_EQ(dumped.exit_code, 0) << dumped.out << dumped.err;
        return read_file(directory + "/meta.txt");
    }

    std::string directory;
};

struct ExpectedPosition {
    std::int32_t sector;
    int track;
    int index;
    std::int32_t relative; // sector - the track's INDEX 01
};

void expect_positions(const std::string& image, const std::vector<ExpectedPosition>& expected) {
    std::vector<std::int32_t> sectors;
    for (const ExpectedPosition& position : expected) {
        sectors.push_back(position.sector);
    }
    APIRET status = ERROR_BAD_COMMAND;
    const std::vector<AskedPosition> got = positions_of(image, sectors, status);
    ASSERT_EQ(status, NO_ERROR) << image;
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExpectedPosition& want = expected[i];
        EXPECT_EQ(got[i].track, want.track) << image << " sector " << want.sector;
        EXPECT_EQ(got[i].index, want.index) << image << " sector " << want.sector;
        EXPECT_EQ(got[i].relative, want.relative) << image << " sector " << want.sector;
    }
}

TEST_F(ChdMarks, GivesEachTracksPregapAsItsPause) {
    const std::vector<std::string> tracks = {"audio:300", "audio:200", "audio:150"};
    const struct {
        std::vector<std::string> options;
        const char* pregap;                  // of tracks 2 and 3 as chdman writes them
        std::vector<ExpectedPosition> marks; // each pause's first sector, the sector before it and its last
    } cases[] = {
        // INDEX 00 30 sectors before tracks 2 (at 300) and 3 (at 500): the
        // pauses on 270 to 299 and 470 to 499, stored in the tracks' frames.
        {{"--index0", "30"},
         "PREGAP:30 PGTYPE:VAUDIO",
         {{269, 1, 1, 269},
          {270, 2, 0, -30},
          {299, 2, 0, -1},
          {300, 2, 1, 0},
          {469, 2, 1, 169},
          {470, 3, 0, -30},
          {500, 3, 1, 0}}},
        // PREGAP 75 before each: silence laid, tracks 2 and 3 at 300 + 75 =
        // 375 and 375 + 200 + 75 = 650, their pauses from 300 and 575.
        {{"--pregap", "75"},
         "PREGAP:75 PGTYPE:MODE1",
         {{299, 1, 1, 299},
          {300, 2, 0, -75},
          {374, 2, 0, -1},
          {375, 2, 1, 0},
          {574, 2, 1, 199},
          {575, 3, 0, -75},
          {650, 3, 1, 0}}},
    };
    for (const auto& c : cases) {
        const std::string sheet = make_disc(directory, "disc", tracks, c.options);
        make_chd(sheet, "disc.chd");
        for (int t = 2; t <= 3; ++t) {
            EXPECT_NE(metadata("disc.chd", t).find(c.pregap), std::string::npos) << metadata("disc.chd", t);
        }
        EXPECT_NE(metadata("disc.chd", 1).find("PREGAP:0 "), std::string::npos) << metadata("disc.chd", 1);
        expect_positions(directory + "/disc.chd", c.marks);
        // The listing is the sheet's.
        EXPECT_EQ(run_korvex_program({"disc.chd", "t"}, directory).out,
                  run_korvex_program({sheet, "t"}, directory).out);
    }
}

} // namespace
