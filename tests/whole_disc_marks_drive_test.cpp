// `a` on the simulated drive of a disc with a hidden track, pauses, index
// marks, pre-emphasis told only in the Q and CD-TEXT: the same Disc.cue as
// from an image of that disc, with every knob that spoils the Q or the text.
#include "tests/disc_images.h"
#include "tests/posix/system.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Sectors [0, 150) the hidden track, track 1 from 150 with INDEX 02 at 300,
// track 2's pause from 450, its start at 600 and INDEX 02 at 675, the
// lead-out at 1050. The disc's performer is in ISO-8859-1.
const std::vector<std::string> kTracks{"audio:600", "audio:450"};
const std::string kDisc = "track 1 150 0 1\ntrack 2 600 0 1\nlead-out 1 1050\n"
                          "index 1 0 0\nindex 1 2 300\nindex 2 0 450\nindex 2 2 675\n"
                          "q-pre-emphasis 2\n"
                          "cd-text 0 title Marks\ncd-text 0 performer Die \xC4rzte\ncd-text 0 composer Jones\n"
                          "cd-text 1 title Intro\ncd-text 1 performer Guest\ncd-text 2 title Second\n";

// The sheet's lines of CD-TEXT and the others: the FreeDB ID of tracks at
// 150 and 600 (4 and 10 s with the lead-in, digit sum 5), the lead-out at
// 1050 (16 s, 12 after the first), 2 tracks; track 1's INDEX 02 150 sectors
// (2 s) into Track1.Wav, track 2's pause 300 (4 s) into it, its INDEX 02 75
// sectors (1 s) into Track2.Wav.
struct Line {
    const char* text;
    bool cd_text;
};
const Line kSheet[] = {{"REM DISCID 05000C02", false},
                       {"REM COMMENT \"korvex 0.95\"", false},
                       {"TITLE \"Marks\"", true},
                       {"PERFORMER \"Die Ärzte\"", true},
                       {"REM COMPOSER \"Jones\"", true},
                       {"FILE \"Track0.Wav\" WAVE", false},
                       {"  TRACK 01 AUDIO", false},
                       {"    TITLE \"Intro\"", true},
                       {"    PERFORMER \"Guest\"", true},
                       {"    INDEX 00 00:00:00", false},
                       {"FILE \"Track1.Wav\" WAVE", false},
                       {"    INDEX 01 00:00:00", false},
                       {"    INDEX 02 00:02:00", false},
                       {"  TRACK 02 AUDIO", false},
                       {"    FLAGS PRE", false},
                       {"    TITLE \"Second\"", true},
                       {"    INDEX 00 00:04:00", false},
                       {"FILE \"Track2.Wav\" WAVE", false},
                       {"    INDEX 01 00:00:00", false},
                       {"    INDEX 02 00:01:00", false}};

std::string sheet_of(bool with_text) {
    std::string sheet;
    for (const Line& line : kSheet) {
        if (with_text || !line.cd_text) {
            sheet += std::string(line.text) + "\r\n";
        }
    }
    return sheet;
}

// The sheet without its CD-TEXT lines.
std::string without_text(const std::string& sheet) {
    std::istringstream lines(sheet);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        const bool text = line.find('"') != std::string::npos && line.find("FILE") == std::string::npos &&
                          line.find("REM COMMENT") == std::string::npos;
        kept += text ? "" : line + "\n";
    }
    return kept;
}

std::string wave_data(const SimulatedDrive& drive, int track) {
    const std::string wave = read_file(drive.directory + "/Track" + std::to_string(track) + ".Wav");
    return wave.size() < 44 ? std::string() : wave.substr(44);
}

TEST(WholeDiscMarksDrive, TheSheetOfTheDiscAsPressedWithEachKnob) {
    const char* const from_reads = "Pauses and index marks from the sub-channel of the copies' reads\n";
    const char* const searched = "Pauses and index marks searched for by the drive's position: the drive gave no "
                                 "sub-channel with its reads\n";
    struct Case {
        const char* knob;
        const char* marks_line;
        enum { all, none, some } text;
    };
    const Case cases[] = {
        {"", from_reads, Case::all},
        // Bad Q beside the changes, not at them: a sector whose Q never reads
        // could lie on either side of a change.
        {"bad-q-crc 100\nbad-q-crc 301\nbad-q-crc 451\nbad-q-crc 599\nbad-q-crc 676\n", from_reads, Case::all},
        {"q-shift 1\n", from_reads, Case::all},
        {"q-shift -1\n", from_reads, Case::all},
        {"binary-q\n", from_reads, Case::all},
        {"no-sub-channel-reads\n", searched, Case::all},
        {"no-cd-text\n", from_reads, Case::none},
        // A pack left out takes some text with it; the marks stay.
        {"bad-pack-crc 1\n", from_reads, Case::some},
    };
    for (const Case& c : cases) {
        const SimulatedDrive drive = simulate_drive(kTracks, kDisc + c.knob);
        const ChildResult result = run_korvex_on_drive(drive, {"a"});
        EXPECT_EQ(result.exit_code, 0) << c.knob << result.out;
        EXPECT_NE(result.out.find("Disc.cue written for 2 tracks.\n"), std::string::npos) << c.knob << result.out;
        EXPECT_TRUE(wave_data(drive, 0) == bin_sectors(drive, 0, 150)) << c.knob;
        EXPECT_TRUE(wave_data(drive, 1) == bin_sectors(drive, 150, 450)) << c.knob;
        EXPECT_TRUE(wave_data(drive, 2) == bin_sectors(drive, 600, 450)) << c.knob;
        const std::string sheet = read_file(drive.directory + "/Disc.cue");
        if (c.text == Case::some) {
            EXPECT_EQ(without_text(sheet), without_text(sheet_of(true))) << c.knob;
            EXPECT_NE(sheet, sheet_of(true)) << c.knob << "the bad pack's text is left out";
        } else {
            EXPECT_EQ(sheet, sheet_of(c.text == Case::all)) << c.knob;
        }
        const std::string log = read_file(drive.directory + "/Disc.log");
        EXPECT_NE(log.find(c.marks_line), std::string::npos) << c.knob << log;
    }
}

// The disc in an image: a CUE sheet of the same BIN and marks gives the
// same Disc.cue as the drive, FLAGS PRE there from the sheet.
TEST(WholeDiscMarksDrive, AnImageOfTheDiscGivesTheSameSheet) {
    const SimulatedDrive drive = simulate_drive(kTracks, kDisc);
    write_file(drive.directory + "/image.cue", "TITLE \"Marks\"\n"
                                               "PERFORMER \"Die Ärzte\"\n"
                                               "REM COMPOSER \"Jones\"\n"
                                               "FILE \"" +
                                                   drive.bin +
                                                   "\" BINARY\n"
                                                   "  TRACK 01 AUDIO\n"
                                                   "    TITLE \"Intro\"\n"
                                                   "    PERFORMER \"Guest\"\n"
                                                   "    INDEX 00 00:00:00\n"
                                                   "    INDEX 01 00:02:00\n"
                                                   "    INDEX 02 00:04:00\n"
                                                   "  TRACK 02 AUDIO\n"
                                                   "    FLAGS PRE\n"
                                                   "    TITLE \"Second\"\n"
                                                   "    INDEX 00 00:06:00\n"
                                                   "    INDEX 01 00:08:00\n"
                                                   "    INDEX 02 00:09:00\n");
    const ChildResult result = run_korvex_program({"image.cue", "a"}, drive.directory);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(read_file(drive.directory + "/Disc.cue"), sheet_of(true));
}

} // namespace
