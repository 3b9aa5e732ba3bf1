// Encoders of the generator's FLAC and WavPack files, over libFLAC and
// libwavpack. Each takes the disc's sectors of 16-bit stereo samples and
// stores them in the shape asked for, the odd shapes that no CD holds too.
#pragma once

#include <cstdint>
#include <string>

enum class Codec { flac, wavpack };

// The most channels a generated file may have.
constexpr unsigned kMaxEncodedChannels = 8;

struct EncodedShape {
    unsigned channels = 2; // 1: the left channel alone; more (to kMaxEncodedChannels): copies of the right
    unsigned bits = 16;    // 24: each sample shifted up by 8 bits
    unsigned rate = 44100;
    bool length_given = true; // false: the header gives no total length
    bool hybrid = false;      // WavPack only: lossy file and its .wvc correction file
};

struct FlacEncoder;    // flac_encoder.cpp
struct WavpackEncoder; // wavpack_encoder.cpp

struct LosslessEncoder {
    Codec codec;
    EncodedShape shape;
    FlacEncoder* flac = nullptr;
    WavpackEncoder* wavpack = nullptr;
};

// A file at `path` for `samples` stereo samples in all (a hybrid WavPack file
// with `path` + "c" beside it); prints the reason and gives false on failure.
bool open_encoder(Codec codec, const EncodedShape& shape, const std::string& path, std::int64_t samples,
                  LosslessEncoder& encoder);

// One raw sector: 588 stereo samples, 16-bit little-endian.
bool encode_sector(LosslessEncoder& encoder, const std::uint8_t* sector);

// Writes out what is left and closes the file; false if that failed.
bool close_encoder(LosslessEncoder& encoder);

// The formats' own halves, over samples already in the file's shape: one
// 32-bit value a channel, interleaved.
bool open_flac_encoder(const EncodedShape& shape, const std::string& path, std::int64_t samples,
                       LosslessEncoder& encoder);
bool encode_flac_samples(LosslessEncoder& encoder, const std::int32_t* samples, std::uint32_t count);
bool close_flac_encoder(LosslessEncoder& encoder);
bool open_wavpack_encoder(const EncodedShape& shape, const std::string& path, std::int64_t samples,
                          LosslessEncoder& encoder);
bool encode_wavpack_samples(LosslessEncoder& encoder, const std::int32_t* samples, std::uint32_t count);
bool close_wavpack_encoder(LosslessEncoder& encoder);
