// What korvex-make-disc is asked to make: the image's form and its tracks,
// as the command line gives them.
#pragma once

#include "tools/posix/lossless_encoder.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TrackMode { audio, mode1, mode2 };

struct TrackShape {
    TrackMode mode;
    std::int32_t sectors;
    bool copy_permitted;
    bool pre_emphasis;
    bool four_channels;
    bool new_session; // the first track of a session after the first
};

// One CD-TEXT string of a Nero or CloneCD image: the track (0 the disc), the field
// (0 title to 5 message, as the pack types 0x80 to 0x85) and its bytes.
struct TextEntry {
    int track;
    int field;
    std::string text;
};

struct Options {
    bool toc = false;
    bool nrg = false;
    bool dao = false;      // an NRG of cue points and DAOX (DAOI) track chunks, not a track-at-once list
    bool nero_v1 = false;  // an NRG of 32-bit chunks with the NERO footer
    bool with_sub = false; // an NRG's raw tracks with 96 bytes of sub-channel after each sector
    bool cooked = false;   // an NRG's data tracks without their raw parts: 2048 (mode 1) or 2336 (mode 2) bytes
    bool form1 = false;    // with cooked: an NRG's mode 2 tracks as form 1 user data, 2048 bytes (Nero's mode 2)
    bool tinf = false;     // an NRG's track-at-once list as TINF, Nero's oldest: no first sectors, NERO footer
    bool ccd = false;
    bool lean_sessions = false; // a CloneCD .img without each later session's first pregap
    bool tone = false;
    bool split = false;
    bool wav = false;
    bool lossless = false;
    Codec codec = Codec::flac;
    EncodedShape shape;
    bool noise = false;
    std::int32_t pregap = 0;
    std::int32_t index0 = 0;
    std::int32_t index2 = 0;     // an NRG's or CCD's INDEX 02 this many sectors after each track's INDEX 01
    std::vector<TextEntry> text; // an NRG's or CCD's CD-TEXT
    bool gaps_after = false;
    std::string base;
    std::vector<TrackShape> tracks;
};

// The options, BASE and the tracks; false for a command line that asks for
// nothing or for what cannot be made (a bad track is named on stderr).
bool parse_options(int argc, char** argv, Options& options);
