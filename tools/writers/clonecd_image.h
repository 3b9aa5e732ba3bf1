// The generator's CloneCD image: BASE.img of every readable sector, BASE.sub
// of their sub-channel, and BASE.ccd, the full table of contents as text.
#pragma once

#include "tools/options/image_options.h"
#include "tools/options/track_places.h"

#include <vector>

// Writes the three files; the .img leaves out what lies between two
// sessions but the next session's first pregap (the lead-out and the
// lead-in), and with --lean-sessions that pregap too.
bool write_clonecd_image(const Options& options, const std::vector<TrackPlace>& places);
