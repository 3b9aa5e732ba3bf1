// The files of a generated image: its sectors in BIN, WAV, FLAC or WavPack
// files, and the text of its sheet.
#pragma once

#include "tools/options/image_options.h"
#include "tools/options/track_places.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes disc sectors [first, end) of the tracks into one file at `path`;
// says why on stderr and gives false when it could not.
bool write_file(const Options& options, const std::vector<TrackPlace>& places, const std::string& path,
                std::int32_t first, std::int32_t end);

// One file of all sectors; or one a track, each beginning with the INDEX 00
// pregap of its track (with --gaps-after, ending with the next one's).
bool write_files(const Options& options, const std::vector<TrackPlace>& places);

// A new file holding `text`, or `text` added at the end of a file.
bool write_text(const std::string& path, const std::string& text);
bool append_text(const std::string& path, const std::string& text);
