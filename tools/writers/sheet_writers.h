// The sheets of a generated image: a CUE sheet, a cdrdao TOC file, and the
// chunks that end a Nero image.
#pragma once

#include "tools/options/image_options.h"
#include "tools/options/track_places.h"

#include <cstdint>
#include <string>
#include <vector>

// The CUE sheet of the tracks in their files, as track_file names them.
std::string cue_sheet(const Options& options, const std::vector<TrackPlace>& places);

// The cdrdao TOC file of the tracks in one BIN.
std::string toc_file(const Options& options, const std::vector<TrackPlace>& places);
