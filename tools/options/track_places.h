// Where the generator puts each track: its place on the disc and the file
// that holds its sectors.
#pragma once

#include "tools/options/image_options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where a track lies on the disc: its INDEX 01 and the end of its own
// sectors, before the next track's pregap.
struct TrackPlace {
    std::int32_t start;
    std::int32_t end;
};

// The tracks one after the other, a PREGAP of silence before each but the
// first, and the gap between two sessions before a session's first track.
std::vector<TrackPlace> lay_out(const Options& options);

// Whether disc sector `address` lies in a file, and the track t it lies in
// (t only moves forward): a pregap of silence lies in no file.
bool in_file(const std::vector<TrackPlace>& places, std::int32_t address, std::size_t& t);

// How many of disc sectors [first, end) lie in a file: a file's length.
std::int64_t sectors_in_files(const std::vector<TrackPlace>& places, std::int32_t first, std::int32_t end);

// The path of the file that holds track t: BASE.EXT, or BASE-NN.EXT a track.
std::string track_file(const Options& options, std::size_t t);

// The last part of a path, as a sheet beside the file names it.
std::string file_part(const std::string& path);
