// Where a CUE sheet's tracks begin and end: a track of an INDEX 00 alone,
// track numbers with gaps, a ripper's placeholder for a data track it did
// not copy, an INDEX at the very end of its file.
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

struct PlacementCase {
    const char* what;
    std::string sheet;
    std::vector<std::string> rows;
    std::vector<std::pair<int, std::pair<int, int>>> copies;
};

// A.bin holds disc sectors 0 to 300, b.bin 300 to 750.
const std::string kFileA = "FILE \"a.bin\" BINARY\n";
const std::string kFileB = "FILE \"b.bin\" BINARY\n";
const std::string kAudio = " AUDIO\n    INDEX 01 00:00:00\n";

// The words an EAC sheet gives a data track it did not copy, MODEx/2xxx,
// in any case, with no INDEX or an INDEX 00 alone: read over wherever the
// track stands, a file no INDEX uses with it (none is there to open), the
// samples of its INDEX 00 staying with the audio track before it.
TEST_F(CueTrackPlacement, ReadsOverThePlaceholderOfADataTrackThatWasNotCopied) {
    make_files({"audio:300", "audio:450"}, {{"a.bin", {0, 300}}, {"b.bin", {300, 750}}});
    const std::string two = "02     CDDA  NO       0        300      00:04";
    const PlacementCase cases[] = {
        {"first, before any FILE",
         "  TRACK 01 MODEx/2xxx\n" + kFileA + "  TRACK 02" + kAudio + kFileB + "  TRACK 03" + kAudio,
         {two, "03     CDDA  NO       300      450      00:06"},
         {{2, {0, 300}}, {3, {300, 750}}}},
        {"first, in a file no INDEX uses",
         "FILE \"Data Track.bin\" BINARY\n  TRACK 01 MODEx/2xxx\n" + kFileA + "  TRACK 02" + kAudio,
         {two},
         {{2, {0, 300}}}},
        {"between audio tracks",
         kFileA + "  TRACK 01" + kAudio + "  TRACK 02 MODEx/2xxx\n" + kFileB + "  TRACK 03" + kAudio,
         {"01     CDDA  NO       0        300      00:04", "03     CDDA  NO       300      450      00:06"},
         {{1, {0, 300}}, {3, {300, 750}}}},
        {"last, with an INDEX 00 in the last audio file",
         kFileA + "  TRACK 01" + kAudio + kFileB + "  TRACK 02" + kAudio + "  TRACK 03 modex/2XXX\n" +
             "    INDEX 00 00:04:00\n",
         {"01     CDDA  NO       0        300      00:04", "02     CDDA  NO       300      450      00:06"},
         {{2, {300, 750}}}},
        {"last, with no INDEX, the one other track",
         kFileA + "  TRACK 01" + kAudio + "  TRACK 02 MODEx/2xxx\n",
         {"01     CDDA  NO       0        300      00:04"},
         {{1, {0, 300}}}},
        {"between, with an INDEX 00",
         kFileA + "  TRACK 01" + kAudio + "  TRACK 02 MODEx/2xxx\n    INDEX 00 00:03:00\n" + kFileB + "  TRACK 03" +
             kAudio,
         {"01     CDDA  NO       0        300      00:04", "03     CDDA  NO       300      450      00:06"},
         {{1, {0, 300}}}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        expect_disc("eac.cue", c.sheet, c.rows, c.copies);
    }
    // With an INDEX 01 it would hold sectors of no known mode; alone it leaves
    // no track at all.
    expect_refused_sheets(directory, "x.cue",
                          {{kFileA + "  TRACK 01" + kAudio + "  TRACK 02 MODEx/2xxx\n    INDEX 01 00:02:00\n",
                            "Drive x.cue is invalid.\n", "x.cue:4: unknown track mode \"MODEx/2xxx\""},
                           {kFileA + "  TRACK 01 MODEx/2xxx\n", "Drive x.cue is invalid.\n", "x.cue: names no TRACK"}});
}

// An INDEX at the very end of its file: track 2's INDEX 00, its pregap of no
// sectors there, its INDEX 01 at the start of the next file; track 2's
// INDEX 01, its sectors all in the next file, which names no INDEX. At the
// end of the last file, a track of no sectors is refused.
TEST_F(CueTrackPlacement, ReadsAnIndexAtTheEndOfItsFile) {
    make_files({"audio:300", "audio:450"}, {{"a.bin", {0, 300}}, {"b.bin", {300, 750}}});
    const std::vector<std::string> rows = {"01     CDDA  NO       0        300      00:04",
                                           "02     CDDA  NO       300      450      00:06"};
    const std::string one = kFileA + "  TRACK 01" + kAudio + "  TRACK 02 AUDIO\n";
    expect_disc("end.cue", one + "    INDEX 00 00:04:00\n" + kFileB + "    INDEX 01 00:00:00\n", rows,
                {{1, {0, 300}}, {2, {300, 750}}});
    expect_disc("end.cue", one + "    INDEX 01 00:04:00\n" + kFileB, rows, {{1, {0, 300}}, {2, {300, 750}}});
    expect_refused_sheets(directory, "x.cue",
                          {{one + "    INDEX 01 00:04:00\n", "Drive x.cue is invalid.\n",
                            "x.cue: track 2 starts at sector 300, past the end of the disc"}});
}

} // namespace
