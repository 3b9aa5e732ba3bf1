// Every real sheet korvex reads, copied whole with "a" and read back: the
// Disc.cue it writes lists the original's audio tracks, holds each pause
// and index mark the original gives at the same disc sector and each
// track's flags (cdrdao's, or the sheet's own FLAGS lines) and the text
// cueprint prints of the original, and copied whole again in another
// folder gives the same sheet and the same WAVs.
//
// What a Disc.cue can hold: its audio tracks alone, the data tracks left
// out. So the rows compared are those of the original's audio tracks; an
// audio track before any data track keeps its number, start and length, one
// after a data track its number and length only (the sheet puts a PREGAP of
// its pause where the data track lay, so its start moves up); its marks
// count from its INDEX 01. The disc's FreeDB ID counts the data tracks too:
// with one, the copy's REM DISCID differs from the original's and is left
// out of the comparison of the two copies' sheets.
#include "tests/disc_images.h"
#include "tests/real_sheet_cases.h"
#include "tests/real_sheet_files.h"
#include "tests/real_sheet_references.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

// A case by its sheet's name, in the tests' messages (real_sheets_test.cpp).
void PrintTo(const SheetCase& c, std::ostream* out);

namespace {

const std::string kFolder = REAL_SHEETS_FOLDER;
constexpr const char* kCdrdao = "/usr/bin/cdrdao";
constexpr const char* kCuePrint = "/usr/bin/cueprint";
constexpr std::size_t kWaveHeader = 44;

std::string case_name(const ::testing::TestParamInfo<SheetCase>& info) {
    return case_test_name(info.param);
}

// A listing's row "NN TYPE COPY START SECTORS" in its parts.
struct Row {
    int number = 0;
    std::string type;
    std::string copy;
    std::int64_t start = 0;
    std::int64_t sectors = 0;
};

Row row_of(const std::string& text) {
    Row row;
    std::istringstream words(text);
    words >> row.number >> row.type >> row.copy >> row.start >> row.sectors;
    return row;
}

// A mark as "NN II FROM": track, index, sectors from the track's INDEX 01.
std::string mark(int track, int index, std::int64_t from) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d %02d %lld", track, index, static_cast<long long>(from));
    return text;
}

// The pauses and marks (INDEX 00 and 02 on) of a Disc.cue: each INDEX at
// its place in its file, file "TrackN.Wav" starting at track N's start as
// `starts` has it ("Track0.Wav" at sector 0); a PREGAP just before its
// track's start.
std::vector<std::string> sheet_marks(const std::string& text, const std::map<int, std::int64_t>& starts) {
    std::vector<std::string> marks;
    std::istringstream lines(text);
    std::int64_t file_start = 0;
    int track = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword, value;
        words >> keyword >> value;
        if (keyword == "FILE") {
            const int file = std::stoi(value.substr(std::string("\"Track").size()));
            file_start = file == 0 ? 0 : starts.at(file);
        } else if (keyword == "TRACK") {
            track = std::stoi(value);
        } else if (keyword == "PREGAP") {
            marks.push_back(mark(track, 0, -sectors_of(value)));
        } else if (keyword == "INDEX" && std::stoi(value) != 1) {
            std::string time;
            words >> time;
            marks.push_back(mark(track, std::stoi(value), file_start + sectors_of(time) - starts.at(track)));
        }
    }
    std::sort(marks.begin(), marks.end());
    return marks;
}

// The bytes of a sheet as text: NULs and CRs dropped, so that a UTF-16 sheet
// of ASCII keywords reads as one of UTF-8.
std::string plain_text(const std::string& bytes) {
    std::string text;
    for (const char b : bytes) {
        if (b != '\0' && b != '\r') {
            text += b;
        }
    }
    return text;
}

// Each track's flags of a CUE sheet's FLAGS lines, by its number: the words
// DCP, PRE and 4CH it gives, in that order.
std::map<int, std::string> sheet_flags(const std::string& bytes) {
    std::map<int, std::string> flags;
    std::istringstream lines(plain_text(bytes));
    int track = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "TRACK") {
            words >> track;
            flags[track] = "";
        } else if (keyword == "FLAGS") {
            const std::string given = " " + line.substr(line.find("FLAGS") + 5) + " ";
            std::string known;
            for (const char* word : {"DCP", "PRE", "4CH"}) {
                known += given.find(std::string(" ") + word + " ") != std::string::npos ? std::string(" ") + word : "";
            }
            flags[track] = known.empty() ? "" : known.substr(1);
        }
    }
    return flags;
}

// The marks of a sheet of one file from sector 0 and no gap: each INDEX 00
// and 02 on as "NN II SECTOR", at its time. Read as bytes, NULs dropped, so
// that a UTF-16 sheet of ASCII keywords reads as one of UTF-8.
std::vector<std::string> marks_at_times(const std::string& bytes) {
    std::vector<std::string> marks;
    std::istringstream lines(plain_text(bytes));
    int files = 0;
    int track = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword, value, time;
        words >> keyword >> value >> time;
        files += keyword == "FILE" ? 1 : 0;
        EXPECT_TRUE(keyword != "PREGAP" && keyword != "POSTGAP" && files <= 1) << "not one file without gaps: " << line;
        if (keyword == "TRACK") {
            track = std::stoi(value);
        } else if (keyword == "INDEX" && std::stoi(value) != 1) {
            marks.push_back(mark(track, std::stoi(value), sectors_of(time)));
        }
    }
    return marks;
}

// A WAV file's audio bytes, after its header; "" where it has none.
std::string audio_of(const std::string& path) {
    const std::string wave = read_file(path);
    return wave.size() < kWaveHeader ? "" : wave.substr(kWaveHeader);
}

// The sheet's lines but REM DISCID, where `without_id`.
std::string sheet_text(const std::string& text, bool without_id) {
    if (!without_id || text.rfind("REM DISCID ", 0) != 0) {
        return text;
    }
    return text.substr(text.find('\n') + 1);
}

class RealSheetRoundTrip : public ::testing::TestWithParam<SheetCase> {
protected:
    void SetUp() override {
        directory = make_temp_directory();
        for (const char* folder : {"/source", "/first", "/second", "/cdrdao"}) {
            std::filesystem::create_directories(directory + folder);
        }
    }

    void TearDown() override {
        std::filesystem::remove_all(directory);
    }

    // cdrdao show-toc of the sheet: of stand-ins for its files beside a CUE
    // sheet, of the files themselves for a TOC file.
    std::string cdrdao_shown(const SheetCase& c) {
        std::string where = directory + "/source";
        if (!is_toc(c)) {
            where = directory + "/cdrdao";
            std::filesystem::copy_file(kFolder + "/" + c.sheet, where + "/" + c.sheet);
            EXPECT_EQ(make_cdrdao_stand_ins(where, c), "");
        }
        const ChildResult shown = run_program({kCdrdao, "show-toc", "--force", c.sheet}, where);
        EXPECT_EQ(shown.exit_code, 0) << shown.err;
        return shown.out;
    }

    // Runs "a" on `image` in `folder`: it ends well with the sheet's line.
    void copy_whole(const std::string& image, const std::string& folder, std::size_t tracks) {
        const ChildResult result = run_korvex_program({image, "a"}, folder);
        EXPECT_EQ(result.err, "");
        ASSERT_EQ(result.exit_code, 0) << result.out;
        const std::string written = "Disc.cue written for " + std::to_string(tracks) + " tracks.\n";
        ASSERT_GE(result.out.size(), written.size()) << result.out;
        EXPECT_EQ(result.out.substr(result.out.size() - written.size()), written);
    }

    std::string directory;
};

TEST_P(RealSheetRoundTrip, CopiedWholeReadsBackAsTheOriginal) {
    const SheetCase& c = GetParam();
    ASSERT_TRUE(tool_installed(kCdrdao) && tool_installed(kCuePrint))
        << "scripts/install-deps installs cdrdao and cuetools";
    const std::string source = directory + "/source";
    const std::string first = directory + "/first";
    const std::string second = directory + "/second";
    std::filesystem::copy_file(kFolder + "/" + c.sheet, source + "/" + c.sheet);
    ASSERT_EQ(make_case_files(source, c), "");

    // 1. The original's rows and marks: cdrdao's, or the case's own.
    std::vector<std::string> rows = c.rows;
    std::vector<std::string> marks_on_disc = c.marks; // "NN II SECTOR"
    if (c.marks_at_times) {
        marks_on_disc = marks_at_times(read_file(source + "/" + c.sheet));
    }
    std::map<int, std::string> flags; // cdrdao's, or the sheet's FLAGS lines
    if (c.reference == Reference::rows) {
        flags = sheet_flags(read_file(source + "/" + c.sheet));
    }
    if (c.reference == Reference::cdrdao) {
        const std::string shown = cdrdao_shown(c);
        rows = cdrdao_rows(shown, c.numbers);
        const std::vector<ShownTrack> tracks = shown_tracks(shown);
        ASSERT_EQ(tracks.size(), rows.size());
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const int number = row_of(rows[i]).number;
            if (tracks[i].pregap > 0) {
                marks_on_disc.push_back(mark(number, 0, tracks[i].start - tracks[i].pregap));
            }
            for (const auto& [index, sector] : tracks[i].indexes) {
                marks_on_disc.push_back(mark(number, index, sector));
            }
            flags[number] = tracks[i].flags;
        }
    }
    ASSERT_FALSE(rows.empty());

    // 2. Its audio tracks, as the copy's sheet holds them; the marks from
    // each one's INDEX 01. Before track 1's INDEX 01 lies its pause.
    std::vector<std::string> audio;     // the rows the copy lists
    std::vector<std::string> lengths;   // "NN 01 SECTORS" of every audio track
    std::vector<std::string> own_marks; // "NN II FROM" of the audio tracks
    std::map<int, Row> by_number;
    std::map<int, std::string> audio_flags;
    bool any_data = false; // so far
    for (const std::string& text : rows) {
        const Row row = row_of(text);
        by_number[row.number] = row;
        any_data = any_data || row.type == "DATA";
        if (row.type != "CDDA") {
            continue;
        }
        lengths.push_back(mark(row.number, 1, row.sectors));
        audio_flags[row.number] = flags[row.number];
        if (!any_data) {
            audio.push_back(text);
        }
    }
    const Row opening = row_of(rows.front());
    if (opening.type == "CDDA" && opening.start > 0) {
        own_marks.push_back(mark(opening.number, 0, -opening.start));
    }
    for (const std::string& text : marks_on_disc) {
        const Row m = row_of(text); // number, then index in `type`, sector in `copy`
        const Row& track = by_number.at(m.number);
        const std::string entry = mark(m.number, std::stoi(m.type), std::stoll(m.copy) - track.start);
        if (track.type == "CDDA" && std::find(own_marks.begin(), own_marks.end(), entry) == own_marks.end()) {
            own_marks.push_back(entry);
        }
    }
    std::sort(own_marks.begin(), own_marks.end());
    ASSERT_EQ(lengths.empty(), !c.no_round_trip.empty()) << "a disc of no audio track is one that cannot round-trip";
    if (lengths.empty()) {
        // Nothing to copy: a says so with status 1, and writes no sheet
        // that would name no track.
        const ChildResult refused = run_korvex_program({source + "/" + c.sheet, "a"}, first);
        EXPECT_EQ(refused.out, kBanner + c.no_round_trip + "\n");
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_FALSE(std::filesystem::exists(first + "/Disc.cue"));
        EXPECT_FALSE(std::filesystem::exists(first + "/Disc.log"));
        return;
    }

    // 3. The whole disc copied from the original.
    copy_whole(source + "/" + c.sheet, first, lengths.size());
    const std::string sheet = read_file(first + "/Disc.cue");

    // 4. Its listing: the original's audio rows, each audio track as long.
    const ChildResult listed = run_korvex_program({"Disc.cue", "t"}, first);
    EXPECT_EQ(listed.err, "");
    ASSERT_EQ(listed.exit_code, 0) << listed.out;
    const std::vector<std::string> copy_rows = listed_rows(listed.out);
    std::vector<std::string> copy_lengths;
    std::map<int, std::int64_t> starts;
    for (const std::string& text : copy_rows) {
        const Row row = row_of(text);
        copy_lengths.push_back(mark(row.number, 1, row.sectors));
        starts[row.number] = row.start;
    }
    EXPECT_EQ(copy_lengths, lengths) << sheet;
    ASSERT_GE(copy_rows.size(), audio.size());
    EXPECT_EQ(std::vector<std::string>(copy_rows.begin(), copy_rows.begin() + static_cast<long>(audio.size())), audio)
        << sheet;

    // 5. The marks, at the same sectors from each track's INDEX 01; the
    // flags.
    EXPECT_EQ(sheet_marks(sheet, starts), own_marks) << sheet;
    EXPECT_EQ(sheet_flags(sheet), audio_flags) << sheet;

    // 6. The text of the audio tracks, as cueprint prints it of both sheets
    // where it reads the original (whose bytes that are not UTF-8 korvex
    // reads as ISO-8859-1).
    const ChildResult printed = run_program({kCuePrint, "-d", "%T\\t%P\\t%S\\n", "-t", "%t\\t%p\\n", c.sheet}, source);
    if (printed.exit_code == 0 && printed.err.empty()) {
        std::istringstream lines(as_utf8(printed.out));
        std::string texts; // the disc's line and those of its audio tracks
        std::string text;
        for (std::size_t k = 0; std::getline(lines, text); ++k) {
            if (k == 0 || (k <= rows.size() && row_of(rows[k - 1]).type == "CDDA")) {
                texts += text + "\n";
            }
        }
        const ChildResult again =
            run_program({kCuePrint, "-d", "%T\\t%P\\t%S\\n", "-t", "%t\\t%p\\n", "Disc.cue"}, first);
        EXPECT_EQ(again.out, texts);
    }

    // 7. The copies: the disc's sectors, the hidden track's before track 1
    // where any of them is not silence.
    std::vector<std::string> waves;
    const std::string before = opening.type == "CDDA" ? disc_sectors(c, 0, opening.start) : "";
    const bool hidden = before.find_first_not_of('\0') != std::string::npos;
    EXPECT_EQ(std::filesystem::exists(first + "/Track0.Wav"), hidden) << "Track0.Wav";
    if (hidden) {
        waves.push_back("Track0.Wav");
        EXPECT_TRUE(audio_of(first + "/Track0.Wav") == before) << "Track0.Wav";
    }
    for (const std::string& text : rows) {
        const Row row = row_of(text);
        if (row.type != "CDDA") {
            continue;
        }
        waves.push_back("Track" + std::to_string(row.number) + ".Wav");
        if (!c.show_data) {
            EXPECT_TRUE(audio_of(first + "/" + waves.back()) == disc_sectors(c, row.start, row.sectors))
                << waves.back();
        }
    }

    // 8. The copy copied whole again: the same sheet, the same WAVs.
    copy_whole(first + "/Disc.cue", second, lengths.size());
    EXPECT_EQ(sheet_text(read_file(second + "/Disc.cue"), any_data), sheet_text(sheet, any_data));
    for (const std::string& wave : waves) {
        EXPECT_TRUE(read_file(second + "/" + wave) == read_file(first + "/" + wave)) << wave;
    }
}

std::vector<SheetCase> read_by_korvex() {
    std::vector<SheetCase> cases;
    for (const SheetCase& c : real_sheet_cases()) {
        if (c.reference != Reference::refused) {
            cases.push_back(c);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Every, RealSheetRoundTrip, ::testing::ValuesIn(read_by_korvex()), case_name);

} // namespace
