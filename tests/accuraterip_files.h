// Pieces of the tests of judged copies: the little-endian fields of a
// database response, the sums accuraterip-checksum (Debian whipper) gives a
// WAV, and a WAV of chosen samples.
#pragma once

#include "tests/posix/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

inline const char* const kReference = "/usr/bin/accuraterip-checksum";

inline std::string le32(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

struct Sums {
    std::uint32_t v1;
    std::uint32_t v2;
};

// The v1 and v2 sums of the WAV `name` as track `track` of `total`.
inline Sums reference_sums(const std::string& directory, const std::string& name, int track, int total) {
    std::uint32_t sums[2] = {0, 0};
    int i = 0;
    for (const char* version : {"--accuraterip-v1", "--accuraterip-v2"}) {
        const ChildResult sum =
            run_program({kReference, version, name, std::to_string(track), std::to_string(total)}, directory);
        EXPECT_EQ(sum.exit_code, 0) << sum.out;
        sums[i++] = static_cast<std::uint32_t>(std::stoul(sum.out, nullptr, 16));
    }
    return Sums{sums[0], sums[1]};
}

// The WAV of `data`: 16-bit stereo PCM at 44100 Hz.
inline std::string wave_of(const std::string& data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    return "RIFF" + le32(size + 36) + "WAVEfmt " + le32(16) + std::string("\x01\x00\x02\x00", 4) + le32(44100) +
           le32(44100 * 4) + std::string("\x04\x00\x10\x00", 4) + "data" + le32(size) + data;
}
