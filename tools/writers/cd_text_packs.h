// The lead-in's CD-TEXT as 18-byte packs, for the images that store them.
#pragma once

#include "tools/options/image_options.h"

#include <string>
#include <vector>

// Block 0's packs of the strings, as ISO-8859-1 bytes: each field's strings
// (the disc's, then track by track, each ended by a zero) run on across
// packs of 12 text bytes, then three size-information packs; each pack's
// CRC-16 inverted in its last two bytes. "" for no strings.
std::string cd_text_packs(const std::vector<TextEntry>& text, int last_track);
