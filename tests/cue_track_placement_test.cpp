// Where a CUE sheet's tracks begin and end: a track of an INDEX 00 alone,
// an INDEX at the very end of its file.
#include "tests/image_directory.h"
#include "tests/pattern_bytes.h"

#include <gtest/gtest.h>

namespace {

class CueTrackPlacement : public ImageDirectory {
protected:
    // The generator's pattern disc of these tracks, cut into files of the
    // given sector ranges.
    void make_files(const std::vector<std::string>& tracks,
                    const std::vector<std::pair<std::string, std::pair<int, int>>>& files) {
        make_disc(directory, "disc", tracks);
        const std::string disc = read_file(directory + "/disc.bin");
        for (const auto& [name, range] : files) {
            write_file(directory + "/" + name,
                       disc.substr(static_cast<std::size_t>(range.first) * 2352,
                                   static_cast<std::size_t>(range.second - range.first) * 2352));
        }
    }

    // Lists `sheet`, then copies each of the tracks numbered `numbers` and
    // compares it with the pattern of its disc sectors [first, end).
    void expect_disc(const std::string& sheet, const std::string& text, const std::vector<std::string>& rows,
                     const std::vector<std::pair<int, std::pair<int, int>>>& copies) {
        write_file(directory + "/" + sheet, text);
        const ChildResult listed = run({sheet, "t"});
        EXPECT_EQ(listed.out, kBanner + listing_of(rows)) << text;
        EXPECT_EQ(listed.exit_code, 0) << text;
        for (const auto& [number, range] : copies) {
            EXPECT_TRUE(copy(sheet, number) == pattern_bytes(range.first, range.second - range.first))
                << text << "track " << number;
        }
    }
};

// One file a track, each opening with its track's INDEX 00 and no INDEX 01
// (as libcue's test sheet of Vangelis has them): each track starts at its
// file's start, as cdrdao reads such a sheet. Track 3's INDEX 01 follows
// its INDEX 00 by 30 sectors, as usual.
TEST_F(CueTrackPlacement, StartsATrackOfAnIndexZeroAloneAtItsFilesStart) {
    make_files({"audio:300", "audio:450", "audio:225"},
               {{"a.bin", {0, 300}}, {"b.bin", {300, 750}}, {"c.bin", {750, 975}}});
    expect_disc("alone.cue",
                "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n"
                "FILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
                "FILE \"c.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:30\n",
                {"01     CDDA  NO       0        300      00:04", "02     CDDA  NO       300      480      00:06",
                 "03     CDDA  NO       780      195      00:02"},
                {{1, {0, 300}}, {2, {300, 780}}, {3, {780, 975}}});
}

// Numbers that rise with gaps, as the sheet of the copies of a disc of
// audio, data and audio has them: listed as written, and a number skipped
// has no track to copy. Numbers that go back or repeat are refused.
TEST_F(CueTrackPlacement, KeepsTrackNumbersThatRiseWithGaps) {
    make_files({"audio:300", "audio:450", "audio:225"}, {{"a.bin", {0, 975}}});
    expect_disc("gaps.cue",
                "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n"
                "    INDEX 01 00:04:00\n  TRACK 09 AUDIO\n    INDEX 01 00:10:00\n",
                {"01     CDDA  NO       0        300      00:04", "03     CDDA  NO       300      450      00:06",
                 "09     CDDA  NO       750      225      00:03"},
                {{1, {0, 300}}, {3, {300, 750}}, {9, {750, 975}}});
    for (const char* skipped : {"2", "4", "8"}) {
        const ChildResult copied = run({"gaps.cue", "g", skipped});
        EXPECT_EQ(copied.out, kBanner + "Error: The track (" + skipped + ") you tried to grab doesn't exist.\n");
        EXPECT_EQ(copied.exit_code, 1);
    }
    const std::string start = "FILE \"a.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n";
    expect_refused_sheets(directory, "x.cue",
                          {{start + "  TRACK 02 AUDIO\n    INDEX 01 00:00:05\n", "Drive x.cue is invalid.\n",
                            "x.cue:4: TRACK 02 after TRACK 03: track numbers rise from one track to the next"},
                           {start + "  TRACK 03 AUDIO\n    INDEX 01 00:00:05\n", "Drive x.cue is invalid.\n",
                            "x.cue:4: TRACK 03 after TRACK 03: track numbers rise from one track to the next"}});
}

} // namespace
