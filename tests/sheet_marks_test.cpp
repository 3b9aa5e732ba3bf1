// The pauses, index marks and CD-TEXT of CUE sheets and TOC files, asked of
// the opened image as the copies ask a drive: each sector's position in
// CDROMDISK_READLONG_SUBQ's answer, each field in CDROMAUDIO_GETTEXT's. The
// positions expected are counted by hand from the sheets' lines.
#include "platform/platform.h"
#include "tests/image_requests.h"
#include "tests/posix/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr std::uint32_t kOpenMode = 0xE090;
constexpr std::uint32_t kSectorBytes = 2352;

// A file the sheet names: raw sectors of zeros.
struct LaidFile {
    std::string name;
    std::uint32_t sectors;
};

// What a sector's position should say.
struct Position {
    std::int32_t sector;
    int track;
    int index;
    std::int32_t relative;
};

struct Text {
    int track;
    std::uint8_t field;
    std::string utf8; // "" for none
};

struct MarksCase {
    std::string name;
    std::string sheet_name;
    std::string sheet;
    std::vector<LaidFile> files;
    std::vector<Position> positions;
    std::vector<Text> texts = {};
};

void PrintTo(const MarksCase& c, std::ostream* out) {
    *out << c.name;
}

// The image the case's sheet and files make, opened through the driver.
struct OpenedImage {
    HFILE drive = 0;
    APIRET opened = ERROR_INVALID_DRIVE;

    OpenedImage(const std::string& directory, const MarksCase& c) {
        for (const LaidFile& file : c.files) {
            std::ofstream(directory + "/" + file.name, std::ios::binary).close();
            std::filesystem::resize_file(directory + "/" + file.name, std::uintmax_t{file.sectors} * kSectorBytes);
        }
        const std::string path = directory + "/" + c.sheet_name;
        std::ofstream(path, std::ios::binary) << c.sheet;
        std::uint32_t action = 0;
        opened = DosOpen(path.c_str(), &drive, &action, 0, 0, 1, kOpenMode, nullptr);
    }
    ~OpenedImage() {
        if (opened == NO_ERROR) {
            DosClose(drive);
        }
    }
};

class SheetMarks : public ::testing::TestWithParam<MarksCase> {
protected:
    void SetUp() override {
        directory = make_temp_directory();
    }
    void TearDown() override {
        std::filesystem::remove_all(directory);
    }
    std::string directory;
};

TEST_P(SheetMarks, GiveEachSectorItsTrackAndIndexAndTheText) {
    const MarksCase& c = GetParam();
    OpenedImage image(directory, c);
    ASSERT_EQ(image.opened, NO_ERROR);
    for (const Position& expected : c.positions) {
        const AskedPosition got = ask_position(image.drive, expected.sector);
        ASSERT_EQ(got.status, NO_ERROR) << "sector " << expected.sector;
        EXPECT_EQ(got.known, 1) << "sector " << expected.sector;
        EXPECT_EQ(got.absolute, expected.sector);
        EXPECT_EQ(got.track, expected.track) << "sector " << expected.sector;
        EXPECT_EQ(got.index, expected.index) << "sector " << expected.sector;
        EXPECT_EQ(got.relative, expected.relative) << "sector " << expected.sector;
    }
    // Every field of the disc and its first tracks: those the case names, the rest none.
    for (int track = 0; track <= 3; ++track) {
        for (std::uint8_t field = 0; field < CD_TEXT_FIELDS; ++field) {
            std::string expected;
            for (const Text& text : c.texts) {
                expected = text.track == track && text.field == field ? text.utf8 : expected;
            }
            APIRET status = ERROR_GEN_FAILURE;
            EXPECT_EQ(ask_text(image.drive, track, field, status), expected)
                << "track " << track << " field " << int(field);
            EXPECT_EQ(status, NO_ERROR);
        }
    }
}

const MarksCase kCases[] = {
    // Track 2's pause at the end of track 1's file: 00:03:00 is sector 225,
    // its INDEX 01 b.bin's first sector, 300.
    {"IndexZeroInThePreviousFile",
     "a.cue",
     "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:03:00\n"
     "FILE \"b.bin\" BINARY\n    INDEX 01 00:00:00\n",
     {{"a.bin", 300}, {"b.bin", 150}},
     {{224, 1, 1, 224}, {225, 2, 0, -75}, {299, 2, 0, -1}, {300, 2, 1, 0}, {449, 2, 1, 149}}},
    // The pause opens track 2's own file: b.bin from sector 225, its INDEX 01 75 on.
    {"IndexZeroAtItsOwnFilesStart",
     "a.cue",
     "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nFILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n"
     "    INDEX 00 00:00:00\n    INDEX 01 00:01:00\n",
     {{"a.bin", 225}, {"b.bin", 225}},
     {{224, 1, 1, 224}, {225, 2, 0, -75}, {299, 2, 0, -1}, {300, 2, 1, 0}}},
    // PREGAP's second of silence after a.bin's 225 sectors: 225 to 299.
    {"Pregap",
     "a.cue",
     "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nFILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n"
     "    PREGAP 00:01:00\n    INDEX 01 00:00:00\n",
     {{"a.bin", 225}, {"b.bin", 150}},
     {{224, 1, 1, 224}, {225, 2, 0, -75}, {299, 2, 0, -1}, {300, 2, 1, 0}}},
    // PREGAP 30 sectors of silence (225 to 254), then b.bin's INDEX 00 part
    // of 75 (255 to 329): the pause begins with the silence, INDEX 01 at 330.
    {"PregapBeforeIndexZero",
     "a.cue",
     "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nFILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n"
     "    PREGAP 00:00:30\n    INDEX 00 00:00:00\n    INDEX 01 00:01:00\n",
     {{"a.bin", 225}, {"b.bin", 150}},
     {{224, 1, 1, 224}, {225, 2, 0, -105}, {255, 2, 0, -75}, {329, 2, 0, -1}, {330, 2, 1, 0}}},
    // INDEX 02 at 00:01:00 (75) and INDEX 03 at 00:02:30 (180).
    {"IndexTwoAndThree",
     "a.cue",
     "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n    INDEX 02 00:01:00\n    INDEX 03 00:02:30\n"
     "  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n",
     {{"a.bin", 300}},
     {{74, 1, 1, 74}, {75, 1, 2, 75}, {179, 1, 2, 179}, {180, 1, 3, 180}, {224, 1, 3, 224}, {225, 2, 1, 0}}},
    // A hidden track: track 1's INDEX 00 at 00:00:00, its INDEX 01 at 00:02:00 (150).
    {"HiddenTrackBeforeIndexOne",
     "a.cue",
     "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n  TRACK 02 AUDIO\n"
     "    INDEX 01 00:03:00\n",
     {{"a.bin", 300}},
     {{0, 1, 0, -150}, {149, 1, 0, -1}, {150, 1, 1, 0}, {224, 1, 1, 74}, {225, 2, 1, 0}}},
    // The same without INDEX 00: the file's 150 sectors before INDEX 01 are its pause.
    {"FileBytesBeforeTrackOnesIndexOne",
     "a.cue",
     "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:02:00\n",
     {{"a.bin", 300}},
     {{0, 1, 0, -150}, {149, 1, 0, -1}, {150, 1, 1, 0}}},
    // A second session's first track: a.bin's 150 sectors, the lead-out and
    // lead-in after the first session (6750 + 4500: to 11399), then the
    // track's two-second pause the sheet does not write (11400 to 11549).
    {"SecondSessionsPause",
     "a.cue",
     "REM SESSION 01\nFILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nREM SESSION 02\n"
     "FILE \"b.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n",
     {{"a.bin", 150}, {"b.bin", 150}},
     {{149, 1, 1, 149}, {11400, 2, 0, -150}, {11549, 2, 0, -1}, {11550, 2, 1, 0}}},
    // Text of the disc before the first TRACK and of each track after its
    // own: unquoted words joined by a blank; "Caf\xE9" ISO-8859-1, é as
    // UTF-8 C3 A9; "\xC3\x9Cber" valid UTF-8, kept; REM COMPOSER and the
    // others as Disc.cue writes them; a TITLE of no words and a REM of
    // another word are none.
    {"TextOfDiscAndTracks",
     "a.cue",
     "TITLE \"Disc Title\"\nPERFORMER The  Band\nREM COMPOSER \"Disc Composer\"\nREM GENRE Rock\n"
     "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    TITLE \"Caf\xE9\"\n    PERFORMER \"\xC3\x9C"
     "ber\"\n    SONGWRITER \"Writer\"\n    REM ARRANGER \"Arr\"\n    REM MESSAGE \"Hello there\"\n"
     "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE\n    rem composer Lower Case\n    INDEX 01 00:01:00\n",
     {{"a.bin", 150}},
     {{74, 1, 1, 74}, {75, 2, 1, 0}},
     {{0, CD_TEXT_TITLE, "Disc Title"},
      {0, CD_TEXT_PERFORMER, "The Band"},
      {0, CD_TEXT_COMPOSER, "Disc Composer"},
      {1, CD_TEXT_TITLE, "Caf\xC3\xA9"},
      {1, CD_TEXT_PERFORMER,
       "\xC3\x9C"
       "ber"},
      {1, CD_TEXT_SONGWRITER, "Writer"},
      {1, CD_TEXT_ARRANGER, "Arr"},
      {1, CD_TEXT_MESSAGE, "Hello there"},
      {2, CD_TEXT_COMPOSER, "Lower Case"}}},
    // Track 1: a.bin's first 4 seconds (300), START 00:01:00 (pause 0 to
    // 74, INDEX 01 at 75), INDEX 00:01:00 and 00:02:00 after it (150, 225).
    // Track 2: PREGAP's second of silence (300 to 374), INDEX 01 at 375,
    // two seconds of a.bin (to 524). Track 3 at 525: no pause. Block 0's
    // text taken, block 1's and the binary and other items read over;
    // \351 is é in ISO-8859-1.
    {"TocStartIndexPregapAndText",
     "a.toc",
     "CD_DA\nCD_TEXT {\n  LANGUAGE_MAP {\n    0 : EN\n    1 : 9\n  }\n  LANGUAGE 0 {\n    TITLE \"Disc\"\n"
     "    PERFORMER \"Band \\351\"\n    GENRE { 0, 1, 0 }\n    DISC_ID \"XY12\"\n    SIZE_INFO { 0, 1, 2 }\n  }\n"
     "  LANGUAGE 1 {\n    TITLE \"Andere\"\n    COMPOSER \"Nein\"\n  }\n}\n"
     "TRACK AUDIO\nCD_TEXT {\n  LANGUAGE 1 { TITLE \"Eins\" }\n  LANGUAGE 0 {\n    TITLE \"One\"\n"
     "    COMPOSER \"C\"\n    ISRC \"USABC1234567\"\n  }\n}\nFILE \"a.bin\" 0 00:04:00\nSTART 00:01:00\n"
     "INDEX 00:01:00\nINDEX 00:02:00\n"
     "TRACK AUDIO\nPREGAP 00:01:00\nFILE \"a.bin\" 0 00:02:00\n"
     "TRACK AUDIO\nFILE \"a.bin\" 0 00:01:00\n",
     {{"a.bin", 300}},
     {{0, 1, 0, -75},
      {74, 1, 0, -1},
      {75, 1, 1, 0},
      {149, 1, 1, 74},
      {150, 1, 2, 75},
      {224, 1, 2, 149},
      {225, 1, 3, 150},
      {299, 1, 3, 224},
      {300, 2, 0, -75},
      {374, 2, 0, -1},
      {375, 2, 1, 0},
      {524, 2, 1, 149},
      {525, 3, 1, 0}},
     {{0, CD_TEXT_TITLE, "Disc"},
      {0, CD_TEXT_PERFORMER, "Band \xC3\xA9"},
      {1, CD_TEXT_TITLE, "One"},
      {1, CD_TEXT_COMPOSER, "C"}}},
    // cdrdao takes INDEX marks out of order (show-toc prints INDEX 2 at 150
    // and INDEX 3 at 75), which no disc holds: the first, INDEX 02 at 150,
    // is kept, the one before it read over.
    {"TocIndexMarksOutOfOrder",
     "a.toc",
     "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0 00:04:00\nINDEX 00:02:00\nINDEX 00:01:00\n",
     {{"a.bin", 300}},
     {{75, 1, 1, 75}, {149, 1, 1, 149}, {150, 1, 2, 150}, {299, 1, 2, 299}}},
};

std::string case_name(const ::testing::TestParamInfo<MarksCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetMarks, ::testing::ValuesIn(kCases), case_name);

} // namespace
