// The formats' own command-line decoders, as the reference for what a FLAC or
// WavPack file holds.
#pragma once

#include <cstdint>
#include <string>

// Samples [first, end) of the file at `path` as `flac -d` or `wvunpack`
// decode them, as raw 16-bit little-endian stereo; "" after a failure, which
// the test reports.
std::string reference_samples(const std::string& path, std::int64_t first, std::int64_t end);

// The name of the reference decoder missing for `path`, or "".
std::string missing_reference(const std::string& path);
