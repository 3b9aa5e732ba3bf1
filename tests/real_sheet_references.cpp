#include "tests/real_sheet_references.h"

#include <cstdio>
#include <regex>
#include <sstream>

namespace {

std::string two_digit(long n) {
    char text[24];
    std::snprintf(text, sizeof text, "%02ld", n);
    return text;
}

// The number in "(  1234)" on a line of cdrdao's, or -1.
long in_parentheses(const std::string& line) {
    const std::size_t open = line.find('(');
    const std::size_t close = line.find(')', open);
    return open == std::string::npos || close == std::string::npos ? -1
                                                                   : std::stol(line.substr(open + 1, close - open - 1));
}

struct CdrdaoTrack {
    bool audio;
    bool copy;
    long start;
    long end;
};

} // namespace

std::vector<std::string> listed_rows(const std::string& out) {
    std::vector<std::string> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string number, type, copy, start, sectors;
        if (line.size() > 2 && line[0] >= '0' && line[0] <= '9' && line[1] >= '0' && line[1] <= '9' &&
            words >> number >> type >> copy >> start >> sectors) {
            rows.push_back(number + " " + type + " " + copy + " " + start + " " + sectors);
        }
    }
    return rows;
}

std::vector<std::string> cdrdao_rows(const std::string& out, const std::vector<int>& numbers) {
    // 1. "TRACK  n  Mode AUDIO:", its COPY line, START and END.
    std::vector<CdrdaoTrack> tracks;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("TRACK ", 0) == 0) {
            tracks.push_back(CdrdaoTrack{line.find("Mode AUDIO") != std::string::npos, false, -1, -1});
        } else if (!tracks.empty() && line.find("COPY PERMITTED") != std::string::npos) {
            tracks.back().copy = line.find("NOT PERMITTED") == std::string::npos;
        } else if (!tracks.empty() && line.find(" START ") != std::string::npos) {
            tracks.back().start = in_parentheses(line);
        } else if (!tracks.empty() && line.find(" END ") != std::string::npos) {
            tracks.back().end = in_parentheses(line);
        }
    }
    // 2. A track runs to the next one's start, the last one to its end.
    std::vector<std::string> rows;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const long number = t < numbers.size() ? numbers[t] : static_cast<long>(t + 1);
        const long end = t + 1 < tracks.size() ? tracks[t + 1].start : tracks[t].end;
        rows.push_back(two_digit(number) + (tracks[t].audio ? " CDDA " : " DATA ") + (tracks[t].copy ? "YES " : "NO ") +
                       std::to_string(tracks[t].start) + " " + std::to_string(end - tracks[t].start));
    }
    return rows;
}

std::string cdrdao_sample_bytes(const std::string& out) {
    std::string bytes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // "%7ld:%6d %6d": a wide negative sample follows the colon directly.
        const std::size_t colon = line.find(':');
        std::istringstream words(colon == std::string::npos ? "" : line.substr(colon + 1));
        int left = 0;
        int right = 0;
        if (words >> left >> right) {
            for (const int value : {left, right}) {
                bytes += static_cast<char>(value & 0xFF);
                bytes += static_cast<char>(value >> 8 & 0xFF);
            }
        }
    }
    return bytes;
}

long cueprint_count(const std::string& out) {
    std::istringstream words(out);
    long count = -1;
    return words >> count ? count : -1;
}

std::vector<ShownTrack> shown_tracks(const std::string& out) {
    const std::regex track(R"(^TRACK +\d+ )");
    const std::regex pregap(R"(^ +PREGAP +[0-9:]+\( *(\d+)\))");
    const std::regex start(R"(^ +START +[0-9:]+\( *(\d+)\))");
    const std::regex index(R"(^ +INDEX +(\d+) +[0-9:]+\( *(\d+)\))");
    std::vector<ShownTrack> tracks;
    std::istringstream lines(out);
    std::string line;
    std::smatch found;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, track)) {
            tracks.emplace_back();
        } else if (tracks.empty()) {
            continue;
        } else if (std::regex_search(line, found, pregap)) {
            tracks.back().pregap = std::stoi(found[1]);
        } else if (std::regex_search(line, found, start)) {
            tracks.back().start = std::stoi(found[1]);
        } else if (std::regex_search(line, found, index)) {
            tracks.back().indexes.emplace_back(std::stoi(found[1]), std::stoi(found[2]));
        } else if (line.find(" COPY PERMITTED") != std::string::npos) {
            tracks.back().flags += " DCP";
        } else if (line.find(" PRE-EMPHASIS") != std::string::npos &&
                   line.find("NO PRE-EMPHASIS") == std::string::npos) {
            tracks.back().flags += " PRE";
        } else if (line.find("FOUR CHANNEL AUDIO") != std::string::npos) {
            tracks.back().flags += " 4CH";
        }
    }
    for (ShownTrack& shown : tracks) {
        shown.flags = shown.flags.empty() ? "" : shown.flags.substr(1);
    }
    return tracks;
}

std::string as_utf8(const std::string& bytes) {
    std::string utf8;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = c < 0x80             ? 1
                                   : (c & 0xE0) == 0xC0 ? 2
                                   : (c & 0xF0) == 0xE0 ? 3
                                   : (c & 0xF8) == 0xF0 ? 4
                                                        : 0;
        bool sequence = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; sequence && k < length; ++k) {
            sequence = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        }
        if (!sequence) {
            std::string latin1;
            for (const char b : bytes) {
                const auto u = static_cast<unsigned char>(b);
                latin1 += u < 0x80
                              ? std::string(1, b)
                              : std::string{static_cast<char>(0xC0 | u >> 6), static_cast<char>(0x80 | (u & 0x3F))};
            }
            return latin1;
        }
        utf8 += bytes.substr(i, length);
        i += length - 1;
    }
    return utf8;
}
