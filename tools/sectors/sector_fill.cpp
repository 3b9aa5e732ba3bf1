#include "tools/sectors/sector_fill.h"

#include "platform/disc_arithmetic.h"
#include "tools/sectors/sector_pattern.h"
#include "tools/sectors/wave_header_bytes.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

std::uint8_t bcd(std::uint32_t value) {
    return static_cast<std::uint8_t>(value / 10 << 4 | value % 10);
}

// A raw data sector: sync, header with the address and mode, then the pattern.
void fill_data_sector(std::uint8_t* sector, std::int32_t address, std::uint8_t mode) {
    fill_pattern_sector(sector, address);
    std::memset(sector, 0xFF, 12);
    sector[0] = 0x00;
    sector[11] = 0x00;
    const CdMsf msf = msf_of_sector(address);
    sector[12] = bcd(msf.minute);
    sector[13] = bcd(msf.second);
    sector[14] = bcd(msf.frame);
    sector[15] = mode;
}

// 16-bit stereo sine samples, continuous across the sectors of a track.
void fill_tone_sector(std::uint8_t* sector, std::int32_t sector_in_track, double frequency) {
    for (std::uint32_t i = 0; i < CD_SAMPLES_PER_SECTOR; ++i) {
        const double t = (static_cast<double>(sector_in_track) * CD_SAMPLES_PER_SECTOR + i) / kCdSampleRate;
        const auto sample =
            static_cast<std::int16_t>(std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * frequency * t)));
        const auto bits = static_cast<std::uint16_t>(sample);
        for (std::uint32_t channel = 0; channel < 2; ++channel) {
            store_le16(sector + i * CD_BYTES_PER_SAMPLE + channel * 2, bits);
        }
    }
}

// Audio with the statistics of music rather than of a test pattern: noise
// through a one-pole low-pass filter, which lossless coders shrink to about
// two thirds, as they do a record. Each sector's noise follows from its
// address.
void fill_noise_sector(std::uint8_t* sector, std::int32_t address) {
    std::uint32_t state = static_cast<std::uint32_t>(address) * 2654435761u + 1;
    std::int32_t level[2] = {0, 0};
    for (std::uint32_t i = 0; i < CD_SAMPLES_PER_SECTOR; ++i) {
        for (std::uint32_t channel = 0; channel < 2; ++channel) {
            state = state * 1664525u + 1013904223u;
            const auto step = static_cast<std::int32_t>(state >> 16) - 32768;
            // Stays within about +-8000: no clipping.
            level[channel] += (step - level[channel]) / 64;
            store_le16(sector + i * CD_BYTES_PER_SAMPLE + channel * 2, static_cast<std::uint16_t>(level[channel]));
        }
    }
}

} // namespace

void fill_sector(const Options& options, std::size_t t, const TrackPlace& place, std::int32_t address,
                 std::uint8_t* sector) {
    const TrackShape& track = options.tracks[t];
    if (track.mode != TrackMode::audio) {
        fill_data_sector(sector, address, track.mode == TrackMode::mode1 ? 1 : 2);
    } else if (options.noise) {
        fill_noise_sector(sector, address);
    } else if (options.tone) {
        fill_tone_sector(sector, address - place.start, 220.0 * static_cast<double>(t + 2) / 2.0);
    } else {
        fill_pattern_sector(sector, address);
    }
}
