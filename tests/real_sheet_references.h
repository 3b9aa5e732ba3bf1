// What the readers of sheets that nobody here wrote make of a real sheet,
// and korvex's listing, each as rows "NN TYPE COPY START SECTORS".
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The rows of korvex's listing, without the time column.
std::vector<std::string> listed_rows(const std::string& out);

// cdrdao show-toc's tracks: AUDIO as CDDA and every other mode as DATA,
// COPY PERMITTED as YES, each track's sectors from its START to the next
// one's, the last one's to its END; numbered as `numbers` says, or 1, 2, ...
// where it is empty.
std::vector<std::string> cdrdao_rows(const std::string& out, const std::vector<int>& numbers);

// cdrdao show-data's samples ("n: left right") as little-endian bytes.
std::string cdrdao_sample_bytes(const std::string& out);

// cueprint's "no. of tracks" of the sheet printed with `-d %N`; -1 where it
// prints no number.
long cueprint_count(const std::string& out);

// A track as cdrdao show-toc prints it: its pause's length (PREGAP), its
// START and its INDEX marks (number, sector), sectors from the disc's start;
// its flags as a CUE sheet's FLAGS words, "DCP PRE 4CH" or fewer.
struct ShownTrack {
    std::int32_t pregap = 0;
    std::int32_t start = -1;
    std::vector<std::pair<int, std::int32_t>> indexes;
    std::string flags;
};

std::vector<ShownTrack> shown_tracks(const std::string& out);

// A tool's text bytes as UTF-8: as printed where they are UTF-8, else each
// byte the ISO-8859-1 character it is.
std::string as_utf8(const std::string& bytes);
