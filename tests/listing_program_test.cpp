// Listings of generated images by the real program.
#include "tests/disc_images.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <regex>
#include <sstream>

namespace {

TEST(ListingProgram, ListsTheExampleDiscFromAnImage) {
    const std::string directory = make_temp_directory();
    const std::string cue = make_disc(directory, "example", {"audio:225:dcp", "audio:330", "mode1:195"});
    const std::string toc = make_disc(directory, "example-toc", {"audio:225:dcp", "audio:330", "mode1:195"}, {"--toc"});
    for (const std::string& image : {cue, toc}) {
        const ChildResult result = run_korvex_program({image, "T"}, directory);
        EXPECT_EQ(result.out, kBanner + kExampleListing) << image;
        EXPECT_EQ(result.err, "") << image;
        EXPECT_EQ(result.exit_code, 0) << image;
    }
}

struct TrackRow {
    long start;
    long sectors;
    bool operator==(const TrackRow&) const = default;
};

// The numbers that `group` of `pattern` captures on each line that matches it.
std::vector<long> numbers_on_lines(const std::string& text, const std::regex& pattern, int group) {
    std::vector<long> numbers;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, pattern)) {
            numbers.push_back(std::stol(match[group]));
        }
    }
    return numbers;
}

// The rows of our listing: start sector and count.
std::vector<TrackRow> rows_of_listing(const std::string& out) {
    const std::regex row(R"(^\d\d     (CDDA|DATA)  (YES|NO) +(-?\d+) +(-?\d+) +\d+:\d\d$)");
    const std::vector<long> starts = numbers_on_lines(out, row, 3);
    const std::vector<long> counts = numbers_on_lines(out, row, 4);
    std::vector<TrackRow> rows;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        rows.push_back(TrackRow{starts[i], counts[i]});
    }
    return rows;
}

// cd-info's track list: "  1: 00:02:00  000000 audio ..." up to the lead-out.
std::vector<TrackRow> rows_of_cd_info(const std::string& out) {
    const std::vector<long> starts =
        numbers_on_lines(out, std::regex(R"(^ *\d+: \d\d:\d\d:\d\d +(\d+) (audio|data|leadout).*$)"), 1);
    std::vector<TrackRow> rows;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        rows.push_back(TrackRow{starts[i], starts[i + 1] - starts[i]});
    }
    return rows;
}

TEST(ListingProgram, AgreesWithCdInfoOnStartsAndLengths) {
    const char* cd_info = "/usr/bin/cd-info";
    if (!tool_installed(cd_info)) {
        GTEST_SKIP() << "cd-info (Debian libcdio-utils) is not installed; scripts/install-deps installs it";
    }
    const std::string directory = make_temp_directory();
    const std::string sheet = make_disc(
        directory, "many", {"audio:1000:dcp", "audio:1", "audio:4500:pre", "audio:77", "audio:13000", "mode1:300"});
    const ChildResult ours = run_korvex_program({sheet, "t"}, directory);
    const ChildResult theirs =
        run_program({cd_info, "--no-header", "--no-device-info", "--no-disc-mode", "--cue-file", sheet}, directory);
    const std::vector<TrackRow> listed = rows_of_listing(ours.out);
    ASSERT_EQ(listed.size(), 6u) << ours.out;
    EXPECT_EQ(listed, rows_of_cd_info(theirs.out)) << theirs.out;
}

} // namespace
