#include "tests/listing_rows.h"

#include <regex>
#include <sstream>

namespace {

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

std::vector<TrackRow> rows_of(const std::vector<long>& starts, const std::vector<long>& counts) {
    std::vector<TrackRow> rows;
    for (std::size_t i = 0; i < starts.size() && i < counts.size(); ++i) {
        rows.push_back(TrackRow{starts[i], counts[i]});
    }
    return rows;
}

} // namespace

std::vector<TrackRow> rows_of_listing(const std::string& out) {
    const std::regex row(R"(^\d\d     (CDDA|DATA)  (YES|NO) +(-?\d+) +(-?\d+) +\d+:\d\d$)");
    return rows_of(numbers_on_lines(out, row, 3), numbers_on_lines(out, row, 4));
}

std::vector<TrackRow> rows_of_cd_info(const std::string& out) {
    const std::vector<long> starts =
        numbers_on_lines(out, std::regex(R"(^ *\d+: \d\d:\d\d:\d\d +(\d+) (audio|data|leadout).*$)"), 1);
    std::vector<TrackRow> rows;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        rows.push_back(TrackRow{starts[i], starts[i + 1] - starts[i]});
    }
    return rows;
}

std::vector<TrackRow> rows_of_cd_paranoia(const std::string& out) {
    const std::regex row(R"(^ +\d+\. +(\d+) \[\d\d:\d\d\.\d\d\] +(\d+) \[\d\d:\d\d\.\d\d\].*$)");
    return rows_of(numbers_on_lines(out, row, 2), numbers_on_lines(out, row, 1));
}
