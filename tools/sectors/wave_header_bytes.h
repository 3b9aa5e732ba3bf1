// The 44-byte header of a PCM WAV file of any shape: for the generator's WAV
// tracks and for tests that write WAV files of other shapes to be refused.
#pragma once

#include "platform/little_endian.h"

#include <cstdint>
#include <cstring>

constexpr std::uint32_t kWaveHeaderBytes = 44;

// The samples a second of a CD's audio, in its WAV files and its tones.
constexpr std::uint32_t kCdSampleRate = 44100;

inline void fill_wave_header(std::uint8_t* header, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                             std::uint32_t data_bytes) {
    const auto frame_bytes = static_cast<std::uint16_t>(channels * bits / 8);
    std::memcpy(header, "RIFF", 4);
    store_le32(header + 4, data_bytes + 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    store_le32(header + 16, 16);
    store_le16(header + 20, 1); // PCM
    store_le16(header + 22, channels);
    store_le32(header + 24, rate);
    store_le32(header + 28, rate * frame_bytes);
    store_le16(header + 32, frame_bytes);
    store_le16(header + 34, bits);
    std::memcpy(header + 36, "data", 4);
    store_le32(header + 40, data_bytes);
}
