// Every sheet of the shared folder of real sheets, with the files it names
// made beside it: listed by the real program and compared with cdrdao's
// show-toc (or, where cdrdao cannot read the sheet, with rows counted by
// hand) and with cueprint's count of tracks; every track copied and
// compared with the bytes the test laid into the files. A sheet refused
// must be refused for a reason that would make the audio wrong.
#include "tests/disc_images.h"
#include "tests/real_sheet_cases.h"
#include "tests/real_sheet_files.h"
#include "tests/real_sheet_references.h"
#include "tools/sectors/wave_header_bytes.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <filesystem>
#include <set>
#include <sstream>

// A case by its sheet's name, in the tests' messages.
void PrintTo(const SheetCase& c, std::ostream* out) {
    *out << c.sheet;
}

namespace {

const std::string kFolder = REAL_SHEETS_FOLDER;
constexpr const char* kCdrdao = "/usr/bin/cdrdao";
constexpr const char* kCuePrint = "/usr/bin/cueprint";
constexpr std::int64_t kSectorBytes = 2352;

std::string case_name(const ::testing::TestParamInfo<SheetCase>& info) {
    return case_test_name(info.param);
}

// Where the copy of a track differs from `data`; "" where it is right.
std::string copy_problem(const std::string& file, const std::string& data) {
    std::uint8_t header[kWaveHeaderBytes];
    fill_wave_header(header, 2, kCdSampleRate, 16, static_cast<std::uint32_t>(data.size()));
    if (file.size() != kWaveHeaderBytes + data.size()) {
        return "the file has " + std::to_string(file.size()) + " bytes, not 44 + " + std::to_string(data.size());
    }
    if (file.compare(0, kWaveHeaderBytes, reinterpret_cast<const char*>(header), kWaveHeaderBytes) != 0) {
        return "the WAV header differs";
    }
    for (std::size_t at = 0; at < data.size(); at += kSectorBytes) {
        if (file.compare(kWaveHeaderBytes + at, kSectorBytes, data, at, kSectorBytes) != 0) {
            return "sector " + std::to_string(at / kSectorBytes) + " of the copy differs";
        }
    }
    return "";
}

class RealSheet : public ::testing::TestWithParam<SheetCase> {
protected:
    void SetUp() override {
        directory = make_temp_directory();
    }

    void TearDown() override {
        std::filesystem::remove_all(directory);
    }

    // The rows cdrdao lists for the sheet: of stand-ins for its files beside
    // a CUE sheet, of the files themselves for a TOC file.
    std::vector<std::string> cdrdao_listing(const SheetCase& c) {
        std::string where = directory;
        if (!is_toc(c)) {
            where = directory + "/cdrdao";
            std::filesystem::create_directories(where);
            std::filesystem::copy_file(kFolder + "/" + c.sheet, where + "/" + c.sheet);
            EXPECT_EQ(make_cdrdao_stand_ins(where, c), "");
        }
        const ChildResult shown = run_program({kCdrdao, "show-toc", "--force", c.sheet}, where);
        EXPECT_EQ(shown.exit_code, 0) << shown.err;
        return cdrdao_rows(shown.out, c.numbers);
    }

    std::string directory;
};

TEST(RealSheets, TheFolderHoldsTheSheetOfEveryCaseAndNoOther) {
    ASSERT_TRUE(std::filesystem::is_directory(kFolder))
        << kFolder << " is missing: the real sheets lie beside the source tree (KORVEX_REAL_SHEETS names them)";
    std::set<std::string> in_folder;
    for (const auto& entry : std::filesystem::directory_iterator(kFolder)) {
        if (entry.path().filename() != "README.md") {
            in_folder.insert(entry.path().filename().string());
        }
    }
    std::set<std::string> cases;
    for (const SheetCase& c : real_sheet_cases()) {
        EXPECT_TRUE(cases.insert(c.sheet).second) << c.sheet << " has two cases";
    }
    EXPECT_EQ(in_folder, cases) << "each sheet of " << kFolder << " needs its case, each case its sheet";
}

TEST_P(RealSheet, ListsAndCopiesAsTheSheetSays) {
    const SheetCase& c = GetParam();
    ASSERT_TRUE(tool_installed(kCdrdao) && tool_installed(kCuePrint))
        << "cdrdao and cueprint (cuetools) read the sheets too; scripts/install-deps installs them";
    // 1. The sheet and its files.
    ASSERT_TRUE(std::filesystem::exists(kFolder + "/" + c.sheet)) << kFolder << " has no " << c.sheet;
    std::filesystem::copy_file(kFolder + "/" + c.sheet, directory + "/" + c.sheet);
    ASSERT_EQ(make_case_files(directory, c), "");

    // 2. The listing, or the one reason why there is none.
    const ChildResult listed = run_korvex_program({c.sheet, "t"}, directory);
    if (c.reference == Reference::refused) {
        EXPECT_EQ(listed.out, kBanner + "Drive " + c.sheet + " is invalid.\n" + c.sheet + ":" + c.reason + "\n");
        EXPECT_EQ(listed.exit_code, 3);
        return;
    }
    EXPECT_EQ(listed.err, "");
    ASSERT_EQ(listed.exit_code, 0) << listed.out;
    const std::vector<std::string> expected = c.reference == Reference::cdrdao ? cdrdao_listing(c) : c.rows;
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(listed_rows(listed.out), expected);
    if (c.cueprint) {
        const ChildResult printed = run_program({kCuePrint, "-d", "%N\\n", "-t", "", c.sheet}, directory);
        EXPECT_EQ(cueprint_count(printed.out), static_cast<long>(expected.size())) << printed.err;
    }

    // 3. Every track's copy: the sectors from its start on, as many as listed.
    std::string samples;
    if (c.show_data) {
        const ChildResult shown = run_program({kCdrdao, "show-data", "--force", c.sheet}, directory);
        ASSERT_EQ(shown.exit_code, 0) << shown.err;
        samples = cdrdao_sample_bytes(shown.out);
    }
    for (const std::string& row : expected) {
        std::istringstream words(row);
        int number = 0;
        std::string type, copy;
        std::int64_t start = 0, sectors = 0;
        words >> number >> type >> copy >> start >> sectors;
        const std::string wav = directory + "/Track" + std::to_string(number) + ".Wav";
        const ChildResult copied = run_korvex_program({c.sheet, "g", std::to_string(number)}, directory);
        ASSERT_EQ(copied.exit_code, 0) << "track " << number << ": " << copied.out;
        const auto from = std::min(samples.size(), static_cast<std::size_t>(start * kSectorBytes));
        const std::string data = c.show_data ? samples.substr(from, static_cast<std::size_t>(sectors * kSectorBytes))
                                             : disc_sectors(c, start, sectors);
        EXPECT_EQ(copy_problem(read_file(wav), data), "") << "track " << number;
        std::filesystem::remove(wav);
    }
}

INSTANTIATE_TEST_SUITE_P(Every, RealSheet, ::testing::ValuesIn(real_sheet_cases()), case_name);

} // namespace

std::vector<SheetCase> real_sheet_cases() {
    std::vector<SheetCase> cases = library_and_ripper_sheets();
    for (auto part : {player_and_parser_sheets, cdrdao_toc_files}) {
        const std::vector<SheetCase> more = part();
        cases.insert(cases.end(), more.begin(), more.end());
    }
    return cases;
}
