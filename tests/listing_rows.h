// The track rows of a listing, read back from the text our program, cd-info
// and cd-paranoia print, for comparing one with another.
#pragma once

#include <string>
#include <vector>

struct TrackRow {
    long start;
    long sectors;
    bool operator==(const TrackRow&) const = default;
};

// Our listing: the start sector and count of each row.
std::vector<TrackRow> rows_of_listing(const std::string& out);

// cd-info's track list: "  1: 00:02:00  000000 audio ..." up to the lead-out.
std::vector<TrackRow> rows_of_cd_info(const std::string& out);

// cd-paranoia -Q: "  1.     1500 [00:20.00]        0 [00:00.00] ...".
std::vector<TrackRow> rows_of_cd_paranoia(const std::string& out);
