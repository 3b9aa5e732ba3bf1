// Audio files of a disc image kept in a lossless format (FLAC, WavPack),
// decoded on demand into the 16-bit little-endian stereo samples a CD drive
// delivers. One decoder per open file, nothing of the file held beyond the
// frame or block being decoded. Internal to platform/posix.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class LosslessFormat { none, flac, wavpack };

// A sample of CD audio: 16 bits for each of two channels.
constexpr std::uint32_t kBytesPerSample = 4;

// Samples decoded and checked, kept for the reads that follow: a FLAC
// frame, a WavPack block, as 16-bit little-endian stereo.
struct KeptSamples {
    std::vector<std::uint8_t> bytes;
    std::int64_t first = 0;    // the sample the kept ones begin with
    std::uint32_t samples = 0; // how many are kept
};

struct FlacDecoder;    // flac_file.cpp
struct WavpackDecoder; // wavpack_file.cpp

struct LosslessFile {
    LosslessFormat format = LosslessFormat::none;
    int fd = -1;                  // the file; opened, checked and closed by the caller
    int correction_fd = -1;       // a hybrid WavPack file's .wvc, or -1; likewise the caller's
    std::int64_t total_bytes = 0; // 16-bit stereo PCM bytes the file decodes to
    std::uint32_t seeks = 0;      // how often a read had to seek the decoder
    FlacDecoder* flac = nullptr;
    WavpackDecoder* wavpack = nullptr;
};

// The format of the file's content: FLAC ("fLaC", also behind an ID3v2 tag),
// WavPack ("wvpk") or none of them.
LosslessFormat lossless_format_of(int fd);

// Opens the decoder of a FLAC or WavPack file. NO_ERROR with total_bytes set;
// ERROR_BAD_FORMAT with `reason` set (for a line after the file's name, such
// as "is 24-bit, a CD holds 16") for a file that no CD could have held or
// that cannot be decoded; ERROR_READ_FAULT with `reason` "cannot be read"
// when reading the file fails; ERROR_INVALID_DATA for a file of neither format.
// `correction_fd` is the .wvc of a hybrid WavPack file, or -1.
APIRET open_lossless_file(int fd, int correction_fd, LosslessFile& file, std::string& reason);

// `bytes` of samples from byte `offset` (both multiples of 4, inside
// total_bytes) into `out`. The decoder seeks, to the exact sample, only when
// the offset is not where the last read stopped. Damage (a FLAC frame whose
// CRC fails, a WavPack block whose checksum fails, a file cut short, and once
// every sample has been decoded in order, a FLAC MD5 signature that does not
// match) gives ERROR_CRC, a failed read of the file ERROR_READ_FAULT: never
// silence or wrong samples.
APIRET read_lossless_bytes(LosslessFile& file, std::int64_t offset, std::uint32_t bytes, std::uint8_t* out);

void close_lossless_file(LosslessFile& file);

// The formats' own halves of the above, for lossless_file.cpp. An open that
// fails leaves what it made for the close to free.
APIRET open_flac_file(LosslessFile& file, std::string& reason);
APIRET read_flac_samples(LosslessFile& file, std::int64_t sample, std::uint32_t samples, std::uint8_t* out);
void close_flac_file(LosslessFile& file);
APIRET open_wavpack_file(LosslessFile& file, std::string& reason);
APIRET read_wavpack_samples(LosslessFile& file, std::int64_t sample, std::uint32_t samples, std::uint8_t* out);
void close_wavpack_file(LosslessFile& file);

// What of the read of `samples` from `sample` the kept samples hold, into
// `out`: all three move past what was taken. False when `sample` is not kept.
bool take_kept_samples(const KeptSamples& kept, std::int64_t& sample, std::uint32_t& samples, std::uint8_t*& out);

// `samples` stereo samples, each channel's `stride` 32-bit values apart
// from one sample to the next, as 16-bit little-endian CD audio into `out`.
void store_cd_samples(const std::int32_t* left, const std::int32_t* right, std::size_t stride, std::uint32_t samples,
                      std::uint8_t* out);

// The reason audio of `channels`, `bits` and `rate` is no CD audio, or ""
// when it is: for the lossless files and for WAVE and AIFF files alike.
std::string refusal_of_shape(unsigned channels, unsigned bits, unsigned rate);
