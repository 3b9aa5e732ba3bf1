// Disc.cue of a whole disc's copies, written from marks the test builds: the
// pauses, index marks, hidden track and CD-TEXT in the gaps-appended layout,
// compared with the sheet written out here by hand, and read by cueprint.
#include "audio/disc_sheet/cue_sheet.h"
#include "tests/posix/child_process.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kCuePrint = "/usr/bin/cueprint";

// The sheet's first lines for FreeDB ID 0x01020304 and no catalog.
const std::string kHead = "REM DISCID 01020304\r\nREM COMMENT \"korvex 0.95\"\r\n";

// A copied track and its marks: the file holds [first, end); pause -1 for
// none; marks INDEX 02 and on as disc sectors.
struct Track {
    std::uint8_t number;
    std::int32_t first;
    std::int32_t end;
    std::int32_t pause;
    std::vector<std::int32_t> marks;
    std::uint8_t control = 0;
    bool pre_emphasis = false;
};

struct Sheet {
    std::int32_t hidden_end;
    std::vector<Track> tracks;
};

// Marks with no pause, no index mark and no text for every track but those
// of the sheet.
std::unique_ptr<DiscMarks> marks_of(const Sheet& sheet) {
    auto marks = std::make_unique<DiscMarks>();
    std::memset(marks.get(), 0, sizeof(DiscMarks));
    marks->source = MarksSource::reads;
    for (const Track& t : sheet.tracks) {
        TrackMarks& m = marks->tracks[t.number];
        m.pause_first = t.pause >= 0 ? t.pause : t.first;
        m.index_count = static_cast<std::uint32_t>(t.marks.size());
        for (std::size_t k = 0; k < t.marks.size(); ++k) {
            m.index_at[k] = t.marks[k];
        }
        m.pre_emphasis = t.pre_emphasis;
    }
    return marks;
}

DiscSheet sheet_of(const Sheet& s) {
    DiscSheet sheet{};
    sheet.freedb = 0x01020304;
    sheet.hidden_end = s.hidden_end;
    for (const Track& t : s.tracks) {
        sheet.tracks[sheet.count++] = SheetTrack{t.number, t.control, TrackIsrc{}, t.first, t.end};
    }
    return sheet;
}

class CueSheetWriter : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
        path = directory + "/Disc.cue";
    }

    std::string written(const DiscSheet& sheet, const DiscMarks& marks) {
        EXPECT_TRUE(write_cue_sheet(path.c_str(), sheet, marks));
        return read_file(path);
    }

    std::string directory;
    std::string path;
};

TEST_F(CueSheetWriter, PlacesPausesAndIndexMarksInTheFilesThatHoldThem) {
    struct Case {
        const char* what;
        Sheet sheet;
        std::string expected;
    };
    const Case cases[] = {
        // Track 2's pause, sectors [850, 1000), lies at sector 850 of
        // Track1.Wav: 11 s 25 frames. Track 1's INDEX 02 at 300 = 4 s; track
        // 2's at 1500, 500 sectors into Track2.Wav = 6 s 50 frames.
        {"pause in the file before",
         {0, {{1, 0, 1000, -1, {300}}, {2, 1000, 2000, 850, {1500}}}},
         kHead + "FILE \"Track1.Wav\" WAVE\r\n"
                 "  TRACK 01 AUDIO\r\n"
                 "    INDEX 01 00:00:00\r\n"
                 "    INDEX 02 00:04:00\r\n"
                 "  TRACK 02 AUDIO\r\n"
                 "    INDEX 00 00:11:25\r\n"
                 "FILE \"Track2.Wav\" WAVE\r\n"
                 "    INDEX 01 00:00:00\r\n"
                 "    INDEX 02 00:06:50\r\n"},
        // Sectors [0, 450) are the hidden track in Track0.Wav: track 1's
        // pause begins at its start.
        {"hidden track",
         {450, {{1, 450, 1200, 0, {}}, {2, 1200, 1300, -1, {}}}},
         kHead + "FILE \"Track0.Wav\" WAVE\r\n"
                 "  TRACK 01 AUDIO\r\n"
                 "    INDEX 00 00:00:00\r\n"
                 "FILE \"Track1.Wav\" WAVE\r\n"
                 "    INDEX 01 00:00:00\r\n"
                 "FILE \"Track2.Wav\" WAVE\r\n"
                 "  TRACK 02 AUDIO\r\n"
                 "    INDEX 01 00:00:00\r\n"},
        // The same sectors silent, no file: 450 sectors = 6 s of PREGAP.
        {"silent pause of track 1",
         {0, {{1, 450, 1200, 0, {}}}},
         kHead + "FILE \"Track1.Wav\" WAVE\r\n"
                 "  TRACK 01 AUDIO\r\n"
                 "    PREGAP 00:06:00\r\n"
                 "    INDEX 01 00:00:00\r\n"},
        // Track 2 follows a data track, which holds its pause [1000, 1152):
        // 152 sectors = 2 s 2 frames; its INDEX 02 at 1900, 748 sectors into
        // Track2.Wav = 9 s 73 frames.
        {"pause after a data track",
         {0, {{2, 1152, 2000, 1000, {1900}}}},
         kHead + "FILE \"Track2.Wav\" WAVE\r\n"
                 "  TRACK 02 AUDIO\r\n"
                 "    PREGAP 00:02:02\r\n"
                 "    INDEX 01 00:00:00\r\n"
                 "    INDEX 02 00:09:73\r\n"},
        // Marks past the file's end (a track cut short by its session) have
        // no place; a pause of one sector at the file's last sector, 4499 =
        // 59 s 74 frames; 75 sectors are a second.
        {"marks at the files' edges",
         {0, {{1, 0, 4500, -1, {75, 4500}}, {2, 4500, 9000, 4499, {4501, 4502, 9000}}}},
         kHead + "FILE \"Track1.Wav\" WAVE\r\n"
                 "  TRACK 01 AUDIO\r\n"
                 "    INDEX 01 00:00:00\r\n"
                 "    INDEX 02 00:01:00\r\n"
                 "  TRACK 02 AUDIO\r\n"
                 "    INDEX 00 00:59:74\r\n"
                 "FILE \"Track2.Wav\" WAVE\r\n"
                 "    INDEX 01 00:00:00\r\n"
                 "    INDEX 02 00:00:01\r\n"
                 "    INDEX 03 00:00:02\r\n"},
        // 100 minutes into a file: minutes take three digits.
        {"a long file",
         {0, {{1, 0, 460000, -1, {450000}}}},
         kHead + "FILE \"Track1.Wav\" WAVE\r\n"
                 "  TRACK 01 AUDIO\r\n"
                 "    INDEX 01 00:00:00\r\n"
                 "    INDEX 02 100:00:00\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(sheet_of(c.sheet), *marks_of(c.sheet)), c.expected) << c.what;
    }
}

TEST_F(CueSheetWriter, WritesTheFlagsThatTheTocOrTheQGive) {
    struct Case {
        std::uint8_t control;
        bool pre_emphasis;
        const char* flags;
    };
    const Case cases[] = {
        {0, false, ""},
        {0, true, "    FLAGS PRE\r\n"},
        {TRACK_CONTROL_PRE_EMPHASIS, false, "    FLAGS PRE\r\n"},
        {TRACK_CONTROL_PRE_EMPHASIS, true, "    FLAGS PRE\r\n"},
        {TRACK_CONTROL_COPY_PERMITTED, true, "    FLAGS DCP PRE\r\n"},
    };
    for (const Case& c : cases) {
        Track track{1, 0, 100, -1, {}};
        track.control = c.control;
        track.pre_emphasis = c.pre_emphasis;
        const Sheet sheet{0, {track}};
        EXPECT_EQ(written(sheet_of(sheet), *marks_of(sheet)),
                  kHead + "FILE \"Track1.Wav\" WAVE\r\n  TRACK 01 AUDIO\r\n" + c.flags + "    INDEX 01 00:00:00\r\n")
            << static_cast<int>(c.control) << " " << c.pre_emphasis;
    }
}

TEST_F(CueSheetWriter, WritesTheCdTextOfTheDiscAndEachTrack) {
    const Sheet layout{450, {{1, 450, 1200, 0, {}, TRACK_CONTROL_COPY_PERMITTED}, {2, 1200, 2000, 1050, {}}}};
    DiscSheet sheet = sheet_of(layout);
    std::memcpy(sheet.catalog.digits, "0724384260927", 13);
    sheet.catalog.known = 1;
    sheet.tracks[0].isrc.known = 1;
    std::memcpy(sheet.tracks[0].isrc.code, "USRC17607839", 12);
    const std::unique_ptr<DiscMarks> marks = marks_of(layout);
    DiscText& text = marks->text;
    text.any = true;
    std::strcpy(text.text[0][CD_TEXT_TITLE], "Say \"Yes\" Twice");
    std::strcpy(text.text[0][CD_TEXT_PERFORMER], "Die Ärzte");
    std::strcpy(text.text[0][CD_TEXT_COMPOSER], "Ünal");
    std::strcpy(text.text[0][CD_TEXT_MESSAGE], "line\none");
    std::strcpy(text.text[1][CD_TEXT_TITLE], "Hidden");
    std::strcpy(text.text[1][CD_TEXT_SONGWRITER], "A. Writer");
    std::strcpy(text.text[1][CD_TEXT_ARRANGER], "B. Arranger");
    std::strcpy(text.text[2][CD_TEXT_PERFORMER], "Guest");
    std::strcpy(text.text[2][CD_TEXT_MESSAGE], "Bonus");

    // Track 2's pause: [1050, 1200), 600 sectors into Track1.Wav = 8 s.
    const std::string expected = kHead + "CATALOG 0724384260927\r\n"
                                         "TITLE \"Say 'Yes' Twice\"\r\n"
                                         "PERFORMER \"Die Ärzte\"\r\n"
                                         "REM COMPOSER \"Ünal\"\r\n"
                                         "REM MESSAGE \"line one\"\r\n"
                                         "FILE \"Track0.Wav\" WAVE\r\n"
                                         "  TRACK 01 AUDIO\r\n"
                                         "    FLAGS DCP\r\n"
                                         "    ISRC USRC17607839\r\n"
                                         "    TITLE \"Hidden\"\r\n"
                                         "    SONGWRITER \"A. Writer\"\r\n"
                                         "    REM ARRANGER \"B. Arranger\"\r\n"
                                         "    INDEX 00 00:00:00\r\n"
                                         "FILE \"Track1.Wav\" WAVE\r\n"
                                         "    INDEX 01 00:00:00\r\n"
                                         "  TRACK 02 AUDIO\r\n"
                                         "    PERFORMER \"Guest\"\r\n"
                                         "    REM MESSAGE \"Bonus\"\r\n"
                                         "    INDEX 00 00:08:00\r\n"
                                         "FILE \"Track2.Wav\" WAVE\r\n"
                                         "    INDEX 01 00:00:00\r\n";
    ASSERT_EQ(written(sheet, *marks), expected);

    // cuetools reads the same tracks, ISRC and CD-TEXT from it.
    if (!tool_installed(kCuePrint)) {
        GTEST_SKIP() << "cueprint (Debian cuetools) is not installed; scripts/install-deps installs it";
    }
    const ChildResult printed =
        run_program({kCuePrint, "-d", "%N|%T|%P\\n", "-t", "%n|%t|%p|%s|%i\\n", "Disc.cue"}, directory);
    EXPECT_EQ(printed.exit_code, 0) << printed.err;
    EXPECT_EQ(printed.out, "2|Say 'Yes' Twice|Die Ärzte\n"
                           "1|Hidden||A. Writer|USRC17607839\n"
                           "2||Guest||\n");
}

} // namespace
