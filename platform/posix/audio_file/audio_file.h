// The audio files of a disc image: what a file holds, told by its content,
// and its samples as the 16-bit little-endian stereo a CD drive delivers.
//
// Offered to the image room: examine_audio_file (raw sectors, or where the
// samples of a WAVE or AIFF file lie and in which byte order, or why the
// file gives no CD audio) and the lossless decoders of FLAC and WavPack
// files (open, read, close). Kept inside the room (audio_file_parts.h): the
// chunk walks of each format, libFLAC and libwavpack, and the store of
// decoded samples. Internal to platform/posix.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>

enum class AudioContent : std::uint8_t {
    raw,      // sectors as they are, no header
    wave,     // RIFF/WAVE: little-endian samples in its data chunk
    aiff,     // FORM/AIFF: big-endian samples in its SSND chunk
    lossless, // FLAC or WavPack: samples decoded as they are read
};

// Where a file's sectors or samples lie.
struct AudioFileData {
    AudioContent content;
    bool big_endian;          // samples stored most significant byte first
    std::int64_t data_offset; // where the sectors or samples begin
    std::int64_t data_bytes;  // how many bytes of them there are
};

// What the file holds: raw sectors (the whole file), a WAVE or an AIFF of CD
// audio (44100 Hz, 16-bit, stereo). Other audio formats, FLAC and WavPack
// among them, and WAVE or AIFF of another kind give ERROR_BAD_FORMAT and
// `why` (for a line after the file's name); a file that cannot be read
// ERROR_READ_FAULT.
APIRET examine_audio_file(int fd, AudioFileData& data, std::string& why);

enum class LosslessFormat { none, flac, wavpack };

struct FlacDecoder;    // flac_file.cpp
struct WavpackDecoder; // wavpack_file.cpp

// One decoder per open file, nothing of the file held beyond the frame or
// block being decoded.
struct LosslessFile {
    LosslessFormat format = LosslessFormat::none;
    int fd = -1;                  // the file; opened, checked and closed by the caller
    int correction_fd = -1;       // a hybrid WavPack file's .wvc, or -1; likewise the caller's
    std::int64_t total_bytes = 0; // 16-bit stereo PCM bytes the file decodes to
    std::uint32_t seeks = 0;      // how often a read had to seek the decoder
    std::string name;             // the file's name in messages; the caller's to set
    std::string failure;          // after a failed read: the name, and what failed where
    FlacDecoder* flac = nullptr;
    WavpackDecoder* wavpack = nullptr;
};

// The format of the file's content: FLAC ("fLaC") or WavPack ("wvpk"), also
// behind an ID3v2 tag, or none of them.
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
// CRC fails or that is larger than the stream's largest block, a WavPack
// block whose checksum fails or that runs past the stated total, a file cut
// short, and once every sample has been decoded in order, a FLAC MD5
// signature that does not match) gives ERROR_CRC, a failed read of the file
// ERROR_READ_FAULT: never silence or wrong samples. A failure sets
// `failure`, such as
// "album.flac: damaged or cut short at sample 1234".
APIRET read_lossless_bytes(LosslessFile& file, std::int64_t offset, std::uint32_t bytes, std::uint8_t* out);

void close_lossless_file(LosslessFile& file);
