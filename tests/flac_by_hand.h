// FLAC streams built frame by frame, for shapes no encoder makes: frames of
// any size in one stream, each numbered by its first sample, each channel
// stored verbatim, and a STREAMINFO that says what the test wants it to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FlacByHand {
    std::uint16_t min_block = 0; // what STREAMINFO says
    std::uint16_t max_block = 0;
    std::uint64_t total_samples = 0;
    std::vector<std::uint32_t> blocks; // each frame's samples, in order
};

// "fLaC", STREAMINFO (frame sizes and MD5 signature left unknown) and the
// frames of `samples`, 16-bit little-endian stereo at 44100 Hz, one frame a
// block of `stream.blocks`.
std::string flac_by_hand(const FlacByHand& stream, const std::string& samples);
