// The pauses, index marks and CD-TEXT that the shared folder's real sheets
// give, as the opened image answers the position and text requests: each
// pause, START and INDEX that cdrdao show-toc prints of the same sheet and
// files, at its sector and one before; the disc's and tracks' text that
// cuetools' cueprint prints of a CUE sheet; and, where neither tool reads
// it, text written here from the sheet's own lines.
#include "tests/image_requests.h"
#include "tests/real_sheet_cases.h"
#include "tests/real_sheet_files.h"
#include "tests/real_sheet_references.h"

#include <gtest/gtest.h>

#include "tests/posix/child_process.h"
#include "tests/posix/system.h"

#include <filesystem>
#include <set>
#include <sstream>

// A case by its sheet's name, in the tests' messages (real_sheets_test.cpp).
void PrintTo(const SheetCase& c, std::ostream* out);

namespace {

const std::string kFolder = REAL_SHEETS_FOLDER;
constexpr const char* kCdrdao = "/usr/bin/cdrdao";
constexpr const char* kCuePrint = "/usr/bin/cueprint";
constexpr std::uint32_t kOpenMode = 0xE090;

std::string case_name(const ::testing::TestParamInfo<SheetCase>& info) {
    return case_test_name(info.param);
}

class RealSheetMarks : public ::testing::TestWithParam<SheetCase> {
protected:
    void SetUp() override {
        directory = make_temp_directory();
        const SheetCase& c = GetParam();
        std::filesystem::copy_file(kFolder + "/" + c.sheet, directory + "/" + c.sheet);
        ASSERT_EQ(make_case_files(directory, c), "");
        std::uint32_t action = 0;
        const std::string path = directory + "/" + c.sheet;
        ASSERT_EQ(DosOpen(path.c_str(), &drive, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR);
        opened = true;
    }

    void TearDown() override {
        if (opened) {
            DosClose(drive);
        }
        std::filesystem::remove_all(directory);
    }

    // cdrdao show-toc of the sheet: of stand-ins for its files beside a CUE
    // sheet, of the files themselves for a TOC file.
    std::string cdrdao_shown(const SheetCase& c) {
        std::string where = directory;
        if (!is_toc(c)) {
            where = directory + "/cdrdao";
            std::filesystem::create_directories(where);
            std::filesystem::copy_file(kFolder + "/" + c.sheet, where + "/" + c.sheet);
            EXPECT_EQ(make_cdrdao_stand_ins(where, c), "");
        }
        const ChildResult shown = run_program({kCdrdao, "show-toc", "--force", c.sheet}, where);
        EXPECT_EQ(shown.exit_code, 0) << shown.err;
        return shown.out;
    }

    std::string directory;
    HFILE drive = 0;
    bool opened = false;
};

// What a sector's position says, for the messages.
std::string said(const AskedPosition& p) {
    return "track " + std::to_string(p.track) + " index " + std::to_string(p.index) + " relative " +
           std::to_string(p.relative);
}

std::string expected_position(int track, int index, std::int32_t relative) {
    return "track " + std::to_string(track) + " index " + std::to_string(index) + " relative " +
           std::to_string(relative);
}

TEST_P(RealSheetMarks, GivesThePausesAndIndexMarksCdrdaoShows) {
    const SheetCase& c = GetParam();
    ASSERT_TRUE(tool_installed(kCdrdao)) << "scripts/install-deps installs cdrdao";
    const std::vector<ShownTrack> shown = shown_tracks(cdrdao_shown(c));
    ASSERT_FALSE(shown.empty());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int number = c.numbers.empty() ? static_cast<int>(i + 1) : c.numbers[i];
        const ShownTrack& track = shown[i];
        SCOPED_TRACE("track " + std::to_string(number));
        ASSERT_GE(track.start, 0);
        // INDEX 01 at START; the pause's first sector PREGAP before it, and
        // the sector before the pause still the track before.
        EXPECT_EQ(said(ask_position(drive, track.start)), expected_position(number, 1, 0));
        const std::int32_t pause = track.start - track.pregap;
        if (track.pregap > 0) {
            EXPECT_EQ(said(ask_position(drive, pause)), expected_position(number, 0, -track.pregap));
            EXPECT_EQ(said(ask_position(drive, track.start - 1)), expected_position(number, 0, -1));
        }
        if (pause > 0 && i > 0) {
            const AskedPosition before = ask_position(drive, pause - 1);
            const int previous = c.numbers.empty() ? static_cast<int>(i) : c.numbers[i - 1];
            EXPECT_EQ(before.track, previous) << "sector " << pause - 1;
            EXPECT_GE(before.index, 1) << "sector " << pause - 1;
        }
        // Each INDEX at its sector, the one before it at the sector before.
        for (const auto& [index, sector] : track.indexes) {
            EXPECT_EQ(said(ask_position(drive, sector)), expected_position(number, index, sector - track.start));
            EXPECT_EQ(said(ask_position(drive, sector - 1)),
                      expected_position(number, index - 1, sector - 1 - track.start));
        }
    }
}

std::vector<SheetCase> shown_by_cdrdao() {
    std::vector<SheetCase> cases;
    for (const SheetCase& c : real_sheet_cases()) {
        if (c.reference == Reference::cdrdao) {
            cases.push_back(c);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cdrdao, RealSheetMarks, ::testing::ValuesIn(shown_by_cdrdao()), case_name);

// The sheets cueprint reads without a complaint, and korvex too.
std::vector<SheetCase> read_by_cueprint() {
    const std::set<std::string> names = {
        "01-libcdio-cdda-single-bin.cue",
        "04-libcdio-index00-single-bin.cue",
        "10-libcue-99-tracks.cue",
        "11-libcue-index00-only.cue",
        "13-whipper-breeders-catalog-isrc.cue",
        "16-whipper-kings-eac-separate-backslash.cue",
        "18-whipper-strokes-pregap-one-frame.cue",
        "19-whipper-surferrosa-eac-corrected.cue",
        "21-whipper-surferrosa-eac-leftout-pregap.cue",
        "23-whipper-surferrosa-eac-single.cue",
        "27-flacon-cp1251-crlf.cue",
        "30-flacon-meatloaf-two-sides.cue",
        "31-flacon-nonconsecutive-track-numbers.cue",
        "32-flacon-all-tags-cdtextfile-flags.cue",
        "36-flacon-street-legal-wavpack.cue",
        "37-flacon-output-htoa-split.cue",
        "41-cuesheetnet-aqualung-eac.cue",
        "42-cuesheetnet-postgap.cue",
        "43-cuesheetnet-mp3-filetype.cue",
        "44-cuesheetnet-data-track-in-wave.cue",
        "45-cuesheetnet-multifile-noncompliant.cue",
        "50-audiotools-cdda-test.cue",
        "51-cueparser-pregap-and-index00-postgap.cue",
        "54-derived-breeders-aiff.cue",
        "55-derived-cdda-motorola.cue",
        "56-derived-breeders-cd-extra.cue",
    };
    std::vector<SheetCase> cases;
    for (const SheetCase& c : real_sheet_cases()) {
        if (names.count(c.sheet) > 0) {
            cases.push_back(c);
        }
    }
    return cases;
}

using RealSheetText = RealSheetMarks;

// cueprint's disc line (title, performer, songwriter) and one line a track
// (title, performer), tab between the fields.
TEST_P(RealSheetText, GivesTheTextCueprintPrints) {
    const SheetCase& c = GetParam();
    ASSERT_TRUE(tool_installed(kCuePrint)) << "scripts/install-deps installs cuetools";
    const ChildResult printed =
        run_program({kCuePrint, "-d", "%T\\t%P\\t%S\\n", "-t", "%t\\t%p\\n", c.sheet}, directory);
    ASSERT_EQ(printed.exit_code, 0);
    ASSERT_EQ(printed.err, "");
    std::vector<std::vector<std::string>> lines;
    std::istringstream out(printed.out);
    std::string line;
    while (std::getline(out, line)) {
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
            fields.push_back(line.substr(from, tab - from));
            from = tab + 1;
        }
        fields.push_back(line.substr(from));
        lines.push_back(fields);
    }
    const std::vector<int> tracks = asked_tracks(drive);
    ASSERT_EQ(lines.size(), tracks.size() + 1) << printed.out;
    const std::uint8_t disc_fields[] = {CD_TEXT_TITLE, CD_TEXT_PERFORMER, CD_TEXT_SONGWRITER};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const int track = k == 0 ? 0 : tracks[k - 1];
        ASSERT_EQ(lines[k].size(), k == 0 ? 3u : 2u) << printed.out;
        for (std::size_t f = 0; f < lines[k].size(); ++f) {
            APIRET status = ERROR_GEN_FAILURE;
            EXPECT_EQ(ask_text(drive, track, disc_fields[f], status), as_utf8(lines[k][f]))
                << "track " << track << " field " << int(disc_fields[f]);
            EXPECT_EQ(status, NO_ERROR);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cueprint, RealSheetText, ::testing::ValuesIn(read_by_cueprint()), case_name);

// Text neither tool prints: a REM COMPOSER (42, track 1's line
// REM COMPOSER "Composer One"), track SONGWRITER lines (51), and a TOC
// file's CD_TEXT blocks (T7: the disc's LANGUAGE 0 TITLE and PERFORMER,
// tracks 1 and 5's TITLE; PERFORMER "" is none).
struct WrittenText {
    std::string sheet;
    int track;
    std::uint8_t field;
    std::string utf8;
};

TEST(RealSheetLines, GiveTheTextTheirLinesSay) {
    const WrittenText cases[] = {
        {"42-cuesheetnet-postgap.cue", 1, CD_TEXT_COMPOSER, "Composer One"},
        {"42-cuesheetnet-postgap.cue", 2, CD_TEXT_COMPOSER, ""},
        {"42-cuesheetnet-postgap.cue", 0, CD_TEXT_COMPOSER, ""},
        {"51-cueparser-pregap-and-index00-postgap.cue", 0, CD_TEXT_SONGWRITER, "Sample songwriter"},
        {"51-cueparser-pregap-and-index00-postgap.cue", 1, CD_TEXT_SONGWRITER, "Sample songwriter"},
        {"T7-whipper-breeders-wav-start.toc", 0, CD_TEXT_TITLE, "MOUNTAIN BATTLES"},
        {"T7-whipper-breeders-wav-start.toc", 0, CD_TEXT_PERFORMER, "THE BREEDERS"},
        {"T7-whipper-breeders-wav-start.toc", 1, CD_TEXT_TITLE, "OVERGLAZED"},
        {"T7-whipper-breeders-wav-start.toc", 1, CD_TEXT_PERFORMER, ""},
        {"T7-whipper-breeders-wav-start.toc", 5, CD_TEXT_TITLE, "GERMAN STUDIES"},
    };
    for (const WrittenText& text : cases) {
        SheetCase c;
        for (const SheetCase& known : real_sheet_cases()) {
            c = known.sheet == text.sheet ? known : c;
        }
        ASSERT_EQ(c.sheet, text.sheet);
        const std::string directory = make_temp_directory();
        std::filesystem::copy_file(kFolder + "/" + c.sheet, directory + "/" + c.sheet);
        ASSERT_EQ(make_case_files(directory, c), "");
        const std::string path = directory + "/" + c.sheet;
        HFILE drive = 0;
        std::uint32_t action = 0;
        ASSERT_EQ(DosOpen(path.c_str(), &drive, &action, 0, 0, 1, kOpenMode, nullptr), NO_ERROR) << c.sheet;
        APIRET status = ERROR_GEN_FAILURE;
        EXPECT_EQ(ask_text(drive, text.track, text.field, status), text.utf8)
            << c.sheet << " track " << text.track << " field " << int(text.field);
        EXPECT_EQ(status, NO_ERROR);
        DosClose(drive);
        std::filesystem::remove_all(directory);
    }
}

} // namespace
