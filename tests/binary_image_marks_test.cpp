// The index marks and CD-TEXT of the generator's Nero images (cue points of
// index 0 and of index 2 and on, a CDTX chunk) and CloneCD images ([TRACK n]
// INDEX entries, [CDText] entries), as the driver answers the requests for
// each sector's position and for the disc's text.
#include "tests/disc_images.h"
#include "tests/image_directory.h"
#include "tests/image_marks_requests.h"
#include "tests/pattern_bytes.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <sstream>

namespace {

class BinaryImageMarks : public ImageDirectory {};

const std::vector<std::string> kTracks = {"audio:300", "audio:200", "audio:150"};

// Tracks at 0, 300 and 500, the lead-out at 650. --index0 30 puts track 2's
// pause on 270 to 299 and track 3's on 470 to 499; --index2 50 each track's
// INDEX 02 at 0 + 50, 300 + 50 and 500 + 50.
const std::vector<ExpectedPosition> kMarked = {
    {0, 1, 1, 0},   {49, 1, 1, 49},  {50, 1, 2, 50},  {269, 1, 2, 269}, {270, 2, 0, -30}, {299, 2, 0, -1},
    {300, 2, 1, 0}, {349, 2, 1, 49}, {350, 2, 2, 50}, {469, 2, 2, 169}, {470, 3, 0, -30}, {499, 3, 0, -1},
    {500, 3, 1, 0}, {549, 3, 1, 49}, {550, 3, 2, 50}, {649, 3, 2, 149},
};

// Cue points as sector numbers (CUEX) and as BCD times (CUES, --v1), the
// pauses stored with their own tracks in the file; a CloneCD sheet's INDEX
// entries. The listing and the copies are those of the BIN/CUE with the
// same INDEX 00 lines.
TEST_F(BinaryImageMarks, GivesEachSectorTheTrackAndIndexOfItsMarks) {
    make_disc(directory, "reference", kTracks, {"--index0", "30"});
    const std::string listed = run({"reference.cue", "t"}).out;
    EXPECT_EQ(listed, kBanner + kHeader +
                          "01     CDDA  NO       0        300      00:04\n"
                          "02     CDDA  NO       300      200      00:02\n"
                          "03     CDDA  NO       500      150      00:02\n");
    const struct {
        std::vector<std::string> shape;
        const char* image;
    } cases[] = {
        {{"--nrg", "--dao"}, "marked.nrg"},
        {{"--nrg", "--dao", "--v1"}, "marked.nrg"},
        {{"--ccd"}, "marked.ccd"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> options = {"--index0", "30", "--index2", "50"};
        options.insert(options.end(), c.shape.begin(), c.shape.end());
        make_disc(directory, "marked", kTracks, options);
        const std::string shown = c.shape.back();
        expect_positions(directory + "/" + c.image, kMarked, shown);
        EXPECT_EQ(run({c.image, "t"}).out, listed) << shown;
        for (int t = 1; t <= 3; ++t) {
            EXPECT_TRUE(copy(c.image, t) == copy("reference.cue", t)) << shown << " track " << t;
        }
    }
    // Without marks each sector lies in the index 1 of its track.
    make_disc(directory, "plain", kTracks, {"--nrg", "--dao"});
    expect_positions(directory + "/plain.nrg", {{269, 1, 1, 269}, {299, 1, 1, 299}, {300, 2, 1, 0}, {550, 3, 1, 50}},
                     "plain");
}

// The current position after a plain read is that of the read's last
// sector: a read of 270 to 272 ends in track 2's pause (270 to 299), at
// 272 - 300 = -28 from its INDEX 01.
TEST_F(BinaryImageMarks, TellsThePositionOfTheLastSectorRead) {
    make_disc(directory, "marked", kTracks, {"--index0", "30", "--index2", "50", "--ccd"});
    APIRET status = ERROR_BAD_COMMAND;
    const AskedPosition position = position_after_read(directory + "/marked.ccd", 270, 3, status);
    ASSERT_EQ(status, NO_ERROR);
    EXPECT_TRUE(position.known);
    EXPECT_EQ(position.track, 2);
    EXPECT_EQ(position.index, 0);
    EXPECT_EQ(position.absolute, 272);
    EXPECT_EQ(position.relative, -28);
}

// A disc of 99 tracks of 10 sectors each, an INDEX 02 5 sectors into each:
// track 99 begins at 98 * 10 = 980, its INDEX 02 at 985, after all 99
// tracks' index 1 cue points.
TEST_F(BinaryImageMarks, ReadsTheMarksOfTheLastOfNinetyNineTracks) {
    const std::vector<std::string> tracks(99, "audio:10");
    make_disc(directory, "many", tracks, {"--nrg", "--dao", "--index2", "5"});
    const ChildResult listed = run({"many.nrg", "t"});
    ASSERT_EQ(listed.exit_code, 0) << listed.out;
    expect_positions(directory + "/many.nrg", {{984, 99, 1, 4}, {985, 99, 2, 5}, {989, 99, 2, 9}}, "99 tracks");
}

// The fields cd-info names.
const char* const kFieldNames[] = {"TITLE", "PERFORMER", "SONGWRITER", "COMPOSER", "ARRANGER", "MESSAGE"};

// cd-info's CD-TEXT lines: "CD-TEXT for Disc:" or "CD-TEXT for Track  N:",
// then "\tFIELD: text" lines.
std::string cd_info_text(const std::string& out, int track, int field) {
    std::istringstream lines(out);
    std::string line;
    int at = -1;
    while (std::getline(lines, line)) {
        if (line == "CD-TEXT for Disc:") {
            at = 0;
        } else if (line.rfind("CD-TEXT for Track", 0) == 0) {
            at = std::stoi(line.substr(17));
        } else if (line.empty() || line[0] != '\t') {
            at = -1;
        } else if (at == track && line.rfind(std::string("\t") + kFieldNames[field] + ": ", 0) == 0) {
            return line.substr(std::string(kFieldNames[field]).size() + 3);
        }
    }
    return "";
}

const std::vector<std::string> kText = {
    "--text", "0:title:Disc",    "--text", "0:performer:Band", "--text", "1:title:One",
    "--text", "2:title:Caf\xE9", "--text", "3:title:Three",    "--text", "2:songwriter:A Writer",
    "--text", "1:message:Hello",
};

// The CDTX chunk's texts as cd-info, the format's reader, gives them; the
// same strings in a CloneCD sheet's [CDText] entries the same.
TEST_F(BinaryImageMarks, GivesTheTextOfItsCdTextAsCdInfoReadsIt) {
    const std::string cd_info = "/usr/bin/cd-info";
    if (!tool_installed(cd_info)) {
        GTEST_SKIP() << "cd-info (Debian libcdio-utils) is not installed; scripts/install-deps installs it";
    }
    std::vector<std::string> options = {"--nrg", "--dao"};
    options.insert(options.end(), kText.begin(), kText.end());
    make_disc(directory, "text", kTracks, options);
    const ChildResult info = run_program({cd_info, "--no-header", "--no-device-info", "-i", "text.nrg"}, directory);
    ASSERT_EQ(info.exit_code, 0) << info.out << info.err;
    ASSERT_EQ(cd_info_text(info.out, 2, CD_TEXT_TITLE), "Caf\xC3\xA9") << info.out;
    std::vector<std::string> clone = {"--ccd"};
    clone.insert(clone.end(), kText.begin(), kText.end());
    make_disc(directory, "text", kTracks, clone);
    for (const char* image : {"/text.nrg", "/text.ccd"}) {
        for (int track = 0; track <= 3; ++track) {
            for (int field = CD_TEXT_TITLE; field < CD_TEXT_FIELDS; ++field) {
                APIRET status = ERROR_BAD_COMMAND;
                EXPECT_EQ(text_of(directory + image, track, field, status), cd_info_text(info.out, track, field))
                    << image << " track " << track << " " << kFieldNames[field];
                EXPECT_EQ(status, NO_ERROR);
            }
        }
    }
}

// A pack whose CRC is wrong is left out with the texts it carries a part
// of. The titles run "Disc\0One\0Caf" in the first pack and "\xE9\0Three\0"
// in the second: with the second's CRC spoiled, tracks 2 and 3 have no
// title; the disc's, track 1's and the performer's pack are kept.
TEST_F(BinaryImageMarks, LeavesOutAPackWhoseCrcIsWrong) {
    const std::vector<std::string> text = {"--text", "0:title:Disc",    "--text", "1:title:One",
                                           "--text", "2:title:Caf\xE9", "--text", "3:title:Three",
                                           "--text", "0:performer:Band"};
    std::vector<std::string> options = {"--nrg", "--dao"};
    options.insert(options.end(), text.begin(), text.end());
    make_disc(directory, "bad", kTracks, options);
    std::string image = read_file(directory + "/bad.nrg");
    const std::size_t chunk = image.rfind("CDTX");
    ASSERT_NE(chunk, std::string::npos);
    // The chunk's data after its id and length; the second pack's last CRC byte.
    image[chunk + 8 + 18 + 17] = static_cast<char>(image[chunk + 8 + 18 + 17] ^ 0x01);
    write_file(directory + "/bad.nrg", image);
    const struct {
        int track;
        int field;
        const char* text;
    } cases[] = {
        {0, CD_TEXT_TITLE, "Disc"}, {1, CD_TEXT_TITLE, "One"},      {2, CD_TEXT_TITLE, ""},
        {3, CD_TEXT_TITLE, ""},     {0, CD_TEXT_PERFORMER, "Band"},
    };
    for (const auto& c : cases) {
        APIRET status = ERROR_BAD_COMMAND;
        EXPECT_EQ(text_of(directory + "/bad.nrg", c.track, c.field, status), c.text) << "track " << c.track;
        EXPECT_EQ(status, NO_ERROR);
    }
    // The copies are the same.
    EXPECT_TRUE(copy("bad.nrg", 2) == pattern_bytes(300, 200));
}

} // namespace
