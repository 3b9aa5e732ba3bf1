// CloneCD images: the .ccd's table of contents and the .img beside it,
// listed and copied as the BIN/CUE of the same disc; sessions as a drive
// gives them; damaged sheets refused with their reason.
#include "tests/disc_images.h"
#include "tests/image_directory.h"
#include "tests/image_marks_requests.h"
#include "tests/pattern_bytes.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include "platform/platform.h"

namespace {

const std::vector<std::string> kTracks = {"audio:300:dcp", "mode1:200", "audio:100"};

class CloneCdImage : public ImageDirectory {};

TEST_F(CloneCdImage, ListsAndCopiesTheDiscAsItsBinAndCueDo) {
    make_disc(directory, "reference", kTracks);
    make_disc(directory, "clone", kTracks, {"--ccd"});
    // The .img found in another case.
    ASSERT_EQ(std::rename((directory + "/clone.img").c_str(), (directory + "/CLONE.IMG").c_str()), 0);
    const ChildResult listed = run({"clone.ccd", "t"});
    EXPECT_EQ(listed.out, kBanner + kHeader +
                              "01     CDDA  YES      0        300      00:04\n"
                              "02     DATA  NO       300      200      00:02\n"
                              "03     CDDA  NO       500      100      00:01\n");
    EXPECT_EQ(run({"reference.cue", "t"}).out, listed.out);
    for (int t = 1; t <= 3; ++t) {
        const std::string reference = copy("reference.cue", t);
        ASSERT_FALSE(reference.empty());
        EXPECT_TRUE(copy("clone.ccd", t) == reference) << "track " << t;
    }
    EXPECT_TRUE(copy("clone.ccd", 3) == pattern_bytes(500, 100));
}

// An Enhanced CD: two audio tracks, then a data session 11400 sectors after
// the audio session's lead-out at 500. The .img holds 500 sectors, then the
// data session's pregap of 150 and its 300 sectors.
TEST_F(CloneCdImage, ReadsAnEnhancedCdWithItsAudioSessionEndingAtItsLeadOut) {
    make_disc(directory, "enhanced", {"audio:300", "audio:200", "mode1:300:session"}, {"--ccd"});
    EXPECT_EQ(read_file(directory + "/enhanced.img").size(), (500u + 150 + 300) * 2352);
    EXPECT_EQ(run({"enhanced.ccd", "t"}).out, kBanner + kHeader +
                                                  "01     CDDA  NO       0        300      00:04\n"
                                                  "02     CDDA  NO       300      200      00:02\n"
                                                  "03     DATA  NO       11900    300      00:04\n");
    EXPECT_TRUE(copy("enhanced.ccd", 2) == pattern_bytes(300, 200));
    const std::string data = copy("enhanced.ccd", 3);
    ASSERT_EQ(data.size(), 300u * 2352);
    // The data track's first sector: sync, then its address 11900 + 150 =
    // 12050 = 02:40:50 as BCD, mode 1.
    EXPECT_EQ(data.substr(0, 16), std::string("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x02\x40\x50\x01", 16));
}

// The other layout of an Enhanced CD's .img: without the data session's
// pregap too, 500 + 300 sectors, told apart by its size. Its data track
// copies as from the .img that keeps the pregap; the pregap, which it does
// not hold, is no sector to read.
TEST_F(CloneCdImage, ReadsAnEnhancedCdWithoutItsDataSessionsPregap) {
    const std::vector<std::string> tracks = {"audio:300", "audio:200", "mode1:300:session"};
    make_disc(directory, "enhanced", tracks, {"--ccd"});
    make_disc(directory, "lean", tracks, {"--ccd", "--lean-sessions"});
    EXPECT_EQ(read_file(directory + "/lean.img").size(), (500u + 300) * 2352);
    EXPECT_EQ(run({"lean.ccd", "t"}).out, kBanner + kHeader +
                                              "01     CDDA  NO       0        300      00:04\n"
                                              "02     CDDA  NO       300      200      00:02\n"
                                              "03     DATA  NO       11900    300      00:04\n");
    EXPECT_TRUE(copy("lean.ccd", 2) == pattern_bytes(300, 200));
    const std::string data = copy("lean.ccd", 3);
    ASSERT_EQ(data.size(), 300u * 2352);
    // 11900 + 150 = 12050 = 02:40:50 as BCD, mode 1.
    EXPECT_EQ(data.substr(0, 16), std::string("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x02\x40\x50\x01", 16));
    EXPECT_TRUE(data == copy("enhanced.ccd", 3));
    // An .img of neither size is refused: 875 sectors are neither the 950
    // with the pregap nor the 800 without it.
    write_file(directory + "/lean.img", read_file(directory + "/lean.img") + pattern_bytes(800, 75));
    const ChildResult listed = run({"lean.ccd", "t"});
    EXPECT_EQ(listed.out,
              kBanner + "Drive lean.ccd is invalid.\nlean.ccd: \"lean.img\" holds 875 sectors, not the 950 of the "
                        "table of contents, nor the 800 without the later sessions' pregaps\n");
    EXPECT_EQ(listed.exit_code, 3);
}

// One raw sector read from the image, as the program's reads go: the
// status of a READLONG of sector `sector`.
APIRET read_one_sector(const std::string& image, std::int32_t sector) {
    HFILE handle = 0;
    std::uint32_t action = 0;
    if (DosOpen(image.c_str(), &handle, &action, 0, 0, 1, 0xE090, nullptr) != NO_ERROR) {
        return ERROR_INVALID_DRIVE;
    }
    const auto s = static_cast<std::uint32_t>(sector);
    std::uint8_t parm[14] = {'C',
                             'D',
                             '0',
                             '1',
                             0,
                             1,
                             0,
                             static_cast<std::uint8_t>(s),
                             static_cast<std::uint8_t>(s >> 8),
                             static_cast<std::uint8_t>(s >> 16),
                             static_cast<std::uint8_t>(s >> 24)};
    std::uint8_t data[CDROM_RAW_SECTOR_BYTES];
    std::uint32_t parm_in = sizeof parm;
    std::uint32_t data_in = sizeof data;
    const APIRET status = DosDevIOCtl(handle, IOCTL_CDROMDISK, CDROMDISK_READLONG, parm, sizeof parm, &parm_in, data,
                                      sizeof data, &data_in);
    DosClose(handle);
    return status;
}

// Between the sessions of an Enhanced CD, from the lead-out at 500 to the
// data session's pregap at 11900 - 150 = 11750, lies no sector, in a
// CloneCD image as in a Nero one.
TEST_F(CloneCdImage, FindsNoSectorBetweenSessions) {
    make_disc(directory, "enhanced", {"audio:300", "audio:200", "mode1:300:session"}, {"--ccd"});
    make_disc(directory, "enhanced", {"audio:300", "audio:200", "mode1:300:session"}, {"--nrg", "--dao"});
    for (const char* image : {"/enhanced.ccd", "/enhanced.nrg"}) {
        const std::string path = directory + image;
        EXPECT_EQ(read_one_sector(path, 499), NO_ERROR) << image;
        EXPECT_EQ(read_one_sector(path, 500), ERROR_SECTOR_NOT_FOUND) << image;
        EXPECT_EQ(read_one_sector(path, 11749), ERROR_SECTOR_NOT_FOUND) << image;
        EXPECT_EQ(read_one_sector(path, 11750), NO_ERROR) << image;
    }
    // Nor is there a sector in the pregap that an .img without it does not hold.
    make_disc(directory, "lean", {"audio:300", "audio:200", "mode1:300:session"}, {"--ccd", "--lean-sessions"});
    const std::string lean = directory + "/lean.ccd";
    EXPECT_EQ(read_one_sector(lean, 499), NO_ERROR);
    EXPECT_EQ(read_one_sector(lean, 500), ERROR_SECTOR_NOT_FOUND);
    EXPECT_EQ(read_one_sector(lean, 11899), ERROR_SECTOR_NOT_FOUND);
    EXPECT_EQ(read_one_sector(lean, 11900), NO_ERROR);
}

// A sheet written by hand: keys in lower case, LF line ends, addresses as
// minutes, seconds and frames.
const std::string kHandSheet = "[clonecd]\nversion=3\n[disc]\ntocentries=4\nsessions=1\n"
                               "[entry 0]\nsession=1\npoint=0xa0\ncontrol=0\npmin=1\npsec=0\npframe=0\n"
                               "[entry 1]\nsession=1\npoint=0xa1\ncontrol=0\npmin=1\npsec=0\npframe=0\n"
                               "[entry 2]\nsession=1\npoint=0xa2\ncontrol=0\npmin=0\npsec=6\npframe=0\n"
                               "[entry 3]\nsession=1\npoint=0x01\ncontrol=0x02\npmin=0\npsec=2\npframe=0\n";

// Three audio tracks at 0, 100 and 250, the lead-out at 400, with the index
// marks a [TRACK n] section gives as absolute sectors: track 2's pause from
// 80, its INDEX 02 at 150; track 3's pause from 230, INDEX 02 at 300 and
// INDEX 03 at 350.
const std::string kMarkedTracks = "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=6\nSessions=1\n"
                                  "[Entry 0]\nSession=1\nPoint=0xa0\nControl=0\nPMin=1\nPLBA=0\n"
                                  "[Entry 1]\nSession=1\nPoint=0xa1\nControl=0\nPMin=3\nPLBA=0\n"
                                  "[Entry 2]\nSession=1\nPoint=0xa2\nControl=0\nPLBA=400\n"
                                  "[Entry 3]\nSession=1\nPoint=0x01\nControl=0\nPLBA=0\n"
                                  "[Entry 4]\nSession=1\nPoint=0x02\nControl=0\nPLBA=100\n"
                                  "[Entry 5]\nSession=1\nPoint=0x03\nControl=0\nPLBA=250\n"
                                  "[TRACK 1]\nMODE=0\nINDEX 1=0\n";
const std::string kMarks = "[TRACK 2]\nMODE=0\nINDEX 0=80\nINDEX 1=100\nINDEX 2=150\n"
                           "[TRACK 3]\nMODE=0\nINDEX 0=230\nINDEX 1=250\nINDEX 2=300\nINDEX 3=350\n";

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
        EXPECT_TRUE(got[i].known) << "sector " << want.sector;
        EXPECT_EQ(got[i].track, want.track) << "sector " << want.sector;
        EXPECT_EQ(got[i].index, want.index) << "sector " << want.sector;
        EXPECT_EQ(got[i].absolute, want.sector) << "sector " << want.sector;
        EXPECT_EQ(got[i].relative, want.relative) << "sector " << want.sector;
    }
}

TEST_F(CloneCdImage, GivesEachSectorTheTrackAndIndexItsSheetMarks) {
    write_file(directory + "/marked.img", pattern_bytes(0, 400));
    write_file(directory + "/marked.ccd", kMarkedTracks + kMarks);
    // Each mark and the sector before it.
    expect_positions(directory + "/marked.ccd", {
                                                    {0, 1, 1, 0},
                                                    {79, 1, 1, 79},
                                                    {80, 2, 0, -20},
                                                    {99, 2, 0, -1},
                                                    {100, 2, 1, 0},
                                                    {149, 2, 1, 49},
                                                    {150, 2, 2, 50},
                                                    {229, 2, 2, 129},
                                                    {230, 3, 0, -20},
                                                    {249, 3, 0, -1},
                                                    {250, 3, 1, 0},
                                                    {299, 3, 1, 49},
                                                    {300, 3, 2, 50},
                                                    {349, 3, 2, 99},
                                                    {350, 3, 3, 100},
                                                    {399, 3, 3, 149},
                                                });
    // The listing and the copies are the table of contents' alone.
    write_file(directory + "/plain.img", pattern_bytes(0, 400));
    write_file(directory + "/plain.ccd", kMarkedTracks);
    EXPECT_EQ(run({"marked.ccd", "t"}).out, kBanner + kHeader +
                                                "01     CDDA  NO       0        100      00:01\n"
                                                "02     CDDA  NO       100      150      00:02\n"
                                                "03     CDDA  NO       250      150      00:02\n");
    EXPECT_EQ(run({"plain.ccd", "t"}).out, run({"marked.ccd", "t"}).out);
    EXPECT_TRUE(copy("marked.ccd", 2) == pattern_bytes(100, 150));
}

// Marks that do not lie in order are read over: a pause after its track's
// INDEX 01, an INDEX 02 before it, an INDEX 03 without an INDEX 02, an
// INDEX 02 past the next track's pause.
TEST_F(CloneCdImage, ReadsOverMarksOutOfOrder) {
    write_file(directory + "/odd.img", pattern_bytes(0, 400));
    write_file(directory + "/odd.ccd", kMarkedTracks + "[TRACK 2]\nMODE=0\nINDEX 0=120\nINDEX 1=100\nINDEX 2=90\n"
                                                       "[TRACK 3]\nMODE=0\nINDEX 1=250\nINDEX 3=350\n");
    expect_positions(directory + "/odd.ccd", {{99, 1, 1, 99}, {100, 2, 1, 0}, {120, 2, 1, 20}, {350, 3, 1, 100}});
    write_file(directory + "/late.ccd", kMarkedTracks + "[TRACK 2]\nINDEX 2=240\n[TRACK 3]\nINDEX 0=230\n");
    write_file(directory + "/late.img", pattern_bytes(0, 400));
    expect_positions(directory + "/late.ccd", {{229, 2, 1, 129}, {230, 3, 0, -20}, {240, 3, 0, -10}});
}

// The [CDText] entries as CloneCD keeps them: a pack of 16 bytes each, its
// CRC left off. Built by hand: the titles run on across two packs ("Disc",
// "One", "Two", then from track 2's fourth character on "", "Caf\xe9"), the
// disc's performer in a third; one entry of 15 bytes is left out.
const std::string kTextEntries = "[CDText]\nEntries=4\n"
                                 "Entry 0=80 00 00 00 44 69 73 63 00 4f 6e 65 00 54 77 6f\n"
                                 "Entry 1=80 02 01 03 00 43 61 66 e9 00 00 00 00 00 00 00\n"
                                 "Entry 2=81 00 02 00 42 61 6e 64 00 00 00 00 00 00 00 00\n"
                                 "Entry 3=81 01 03 00 58 58 00 00 00 00 00 00 00 00 00\n";

TEST_F(CloneCdImage, GivesTheTextOfItsCdTextEntries) {
    write_file(directory + "/text.img", pattern_bytes(0, 400));
    write_file(directory + "/text.ccd", kMarkedTracks + kTextEntries);
    const struct {
        int track;
        int field;
        std::string text;
    } cases[] = {
        {0, CD_TEXT_TITLE, "Disc"},        {1, CD_TEXT_TITLE, "One"},      {2, CD_TEXT_TITLE, "Two"},
        {3, CD_TEXT_TITLE, "Caf\xC3\xA9"}, {0, CD_TEXT_PERFORMER, "Band"}, {1, CD_TEXT_PERFORMER, ""},
        {0, CD_TEXT_SONGWRITER, ""},
    };
    for (const auto& c : cases) {
        APIRET status = ERROR_BAD_COMMAND;
        EXPECT_EQ(text_of(directory + "/text.ccd", c.track, c.field, status), c.text)
            << "track " << c.track << " field " << c.field;
        EXPECT_EQ(status, NO_ERROR);
    }
    // A sheet without the section has no text.
    write_file(directory + "/plain.img", pattern_bytes(0, 400));
    write_file(directory + "/plain.ccd", kMarkedTracks);
    APIRET status = ERROR_BAD_COMMAND;
    EXPECT_EQ(text_of(directory + "/plain.ccd", 0, CD_TEXT_TITLE, status), "");
    EXPECT_EQ(status, NO_ERROR);
}

TEST_F(CloneCdImage, ReadsAHandWrittenSheet) {
    write_file(directory + "/hand.img", pattern_bytes(0, 300));
    write_file(directory + "/hand.ccd", kHandSheet);
    EXPECT_EQ(run({"hand.ccd", "t"}).out, kBanner + kHeader + "01     CDDA  YES      0        300      00:04\n");
    EXPECT_TRUE(copy("hand.ccd", 1) == pattern_bytes(0, 300));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST_F(CloneCdImage, RefusesDamagedSheetsWithTheirReason) {
    write_file(directory + "/x.img", pattern_bytes(0, 300));
    const std::string open = "Drive x.ccd is invalid.\n";
    expect_refused_sheets(
        directory, "x.ccd",
        {
            {replaced(kHandSheet, "tocentries=4", "tocentries=5"), open,
             "x.ccd: has 4 entries, not the 5 of its TocEntries"},
            {replaced(kHandSheet, "[entry 1]", "[entry 2]"), open, "x.ccd:13: has [Entry 2] where [Entry 1] belongs"},
            {replaced(kHandSheet, "point=0xa2", "point=0xb0"), open,
             "x.ccd: gives session 1 no first track, last track or lead-out"},
            {replaced(kHandSheet, "point=0xa1\ncontrol=0\npmin=1", "point=0xa1\ncontrol=0\npmin=2"), open,
             "x.ccd: has no entry of track 2 in session 1"},
            {replaced(kHandSheet, "sessions=1", "sessions=1\nDataTracksScrambled=1"), open,
             "x.ccd: holds scrambled data tracks (DataTracksScrambled=1)"},
            {replaced(kHandSheet, "pmin=0\npsec=6", "pmin=0\npsec=7"), open,
             "x.ccd: \"x.img\" holds 300 sectors, not the 375 of the table of contents"},
            {replaced(kHandSheet, "psec=6\npframe=0", "psec=6\npframe=1"), open,
             "x.ccd: \"x.img\" holds 300 sectors, not the 301 of the table of contents"},
            {replaced(kHandSheet, "[clonecd]", "[other]"), open,
             "x.ccd: is no CloneCD sheet: no [CloneCD] section, TocEntries or Sessions"},
        });
    // An .img a byte short: its last sector is partial, no whole sector of
    // the 300 its table of contents gives.
    const std::string sectors = pattern_bytes(0, 300);
    write_file(directory + "/x.img", sectors.substr(0, sectors.size() - 1));
    expect_refused_sheets(
        directory, "x.ccd",
        {{kHandSheet, open, "x.ccd: \"x.img\" holds 299 sectors, not the 300 of the table of contents"}});
    // Bytes after the last whole sector it needs are read over.
    write_file(directory + "/x.img", sectors + std::string(100, 'x'));
    write_file(directory + "/x.ccd", kHandSheet);
    EXPECT_TRUE(copy("x.ccd", 1) == sectors);
    std::remove((directory + "/x.img").c_str());
    expect_refused_sheets(directory, "x.ccd", {{kHandSheet, open, "x.ccd: no .img beside it"}});
}

} // namespace
