// The audio_file room's own halves, for its files alone (and its tests):
// each format's reader, the ID3v2 tag some files begin with, and the store
// of decoded samples. Internal to platform/posix/audio_file.
#pragma once

#include "platform/posix/audio_file/audio_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The chunks of a RIFF/WAVE and of a FORM/AIFF or AIFF-C file, after their
// 12 bytes of header, walked for the format and the samples.
APIRET examine_wave(int fd, std::int64_t file_bytes, AudioFileData& data, std::string& why);
APIRET examine_aiff(int fd, std::int64_t file_bytes, bool aifc, AudioFileData& data, std::string& why);

// The reason audio of `channels`, `bits` and `rate` is no CD audio, or ""
// when it is: for the lossless files and for WAVE and AIFF files alike.
std::string refusal_of_shape(unsigned channels, unsigned bits, unsigned rate);

// The bytes of the ID3v2 tag that heads the file, or 0 when none does.
std::int64_t id3_tag_bytes(int fd);

// Samples decoded and checked, kept for the reads that follow: a FLAC
// frame, a WavPack block, as 16-bit little-endian stereo.
struct KeptSamples {
    std::vector<std::uint8_t> bytes;
    std::int64_t first = 0;    // the sample the kept ones begin with
    std::uint32_t samples = 0; // how many are kept
};

// What of the read of `samples` from `sample` the kept samples hold, into
// `out`: all three move past what was taken. False when `sample` is not kept.
bool take_kept_samples(const KeptSamples& kept, std::int64_t& sample, std::uint32_t& samples, std::uint8_t*& out);

// `samples` stereo samples, each channel's `stride` 32-bit values apart
// from one sample to the next, as 16-bit little-endian CD audio into `out`.
void store_cd_samples(const std::int32_t* left, const std::int32_t* right, std::size_t stride, std::uint32_t samples,
                      std::uint8_t* out);

// The lossless formats' halves of open/read/close_lossless_file. An open
// that fails leaves what it made for the close to free; a read leaves
// `sample` at the first it did not deliver.
APIRET open_flac_file(LosslessFile& file, std::string& reason);
APIRET read_flac_samples(LosslessFile& file, std::int64_t& sample, std::uint32_t samples, std::uint8_t* out);
void close_flac_file(LosslessFile& file);
APIRET open_wavpack_file(LosslessFile& file, std::string& reason);
APIRET read_wavpack_samples(LosslessFile& file, std::int64_t& sample, std::uint32_t samples, std::uint8_t* out);
void close_wavpack_file(LosslessFile& file);
