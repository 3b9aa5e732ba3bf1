// The generator's Nero image: the sectors, then the chunks that tell the
// disc, then the footer that finds them.
#pragma once

#include "tools/options/image_options.h"
#include "tools/options/track_places.h"

#include <vector>

// Writes BASE.nrg: by default a track-at-once list (ETN2, with --v1 ETNF,
// with --tinf Nero's oldest, TINF),
// with --dao cue points and DAO track chunks (CUEX and DAOX, with --v1 CUES
// and DAOI) and the first track of each session stored with its pregap,
// each later one with its pause (--index0), with INDEX 02 cue points
// (--index2) and a CDTX chunk of CD-TEXT packs (--text);
// SINF after each session's chunks, END!, then NER5 (with --v1 NERO).
bool write_nero_image(const Options& options, const std::vector<TrackPlace>& places);
