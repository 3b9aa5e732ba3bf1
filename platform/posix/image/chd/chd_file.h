// The parts of a CHD (version 5) file that its reader shares between its
// files: the header, the hunk map, the tracks, and the hunk being read.
// Internal to the image room.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Codec tags of the header's compressor slots.
constexpr std::uint32_t kChdCodecNone = 0;
constexpr std::uint32_t kChdCodecCdZlib = 0x63647a6c;  // "cdzl"
constexpr std::uint32_t kChdCodecCdLzma = 0x63646c7a;  // "cdlz"
constexpr std::uint32_t kChdCodecCdFlac = 0x6364666c;  // "cdfl"
constexpr std::uint32_t kChdCodecCdZstd = 0x63647a73;  // "cdzs"
constexpr std::uint32_t kChdCodecZlib = 0x7a6c6962;    // "zlib"
constexpr std::uint32_t kChdCodecLzma = 0x6c7a6d61;    // "lzma"
constexpr std::uint32_t kChdCodecHuffman = 0x68756666; // "huff"
constexpr std::uint32_t kChdCodecFlac = 0x666c6163;    // "flac"
constexpr std::uint32_t kChdCodecZstd = 0x7a737464;    // "zstd"

// A CD frame in a CHD: the sector's 2352 bytes, then 96 of sub-channel.
constexpr std::uint32_t kChdFrameBytes = 2448;
constexpr std::uint32_t kChdSectorBytes = 2352;
constexpr std::uint32_t kChdSubBytes = kChdFrameBytes - kChdSectorBytes;
// Each track's frames in the file are padded to a multiple of this.
constexpr std::int32_t kChdTrackPadding = 4;

struct ChdHeader {
    std::uint32_t compressors[4];
    std::uint64_t logical_bytes;
    std::uint64_t map_offset;
    std::uint64_t meta_offset;
    std::uint32_t hunk_bytes;
    std::uint32_t unit_bytes;
    std::uint32_t hunk_count;
};

// How a hunk is stored, as the map tells it.
enum class ChdHunkKind : std::uint8_t {
    codec0,
    codec1,
    codec2,
    codec3,
    none,   // stored as it is, hunk_bytes long
    self,   // the same as hunk `offset` of this file
    parent, // in the parent file
    zeros,  // an uncompressed file's hunk that was never written
};

struct ChdHunk {
    ChdHunkKind kind;
    std::uint32_t length; // stored bytes
    std::uint64_t offset; // in the file, or the hunk it repeats
    std::uint16_t crc;    // CRC-16 of the decoded hunk
    bool has_crc;
};

// What a track's sectors hold, as the track metadata names it.
enum class ChdTrackType : std::uint8_t {
    audio,          // AUDIO: samples, stored big-endian
    raw,            // MODE1_RAW, MODE2_RAW: the whole raw sector
    mode1,          // MODE1: 2048 bytes of user data
    mode2_form1,    // MODE2_FORM1: 2048
    mode2_form2,    // MODE2_FORM2: 2324
    mode2_formless, // MODE2, MODE2_FORM_MIX: 2336
};

struct ChdTrack {
    std::int32_t number;
    ChdTrackType type;
    std::int32_t frames;  // stored, the pregap's included when it is stored
    std::int32_t pregap;  // sectors before INDEX 01
    bool pregap_stored;   // the pregap's sectors are among `frames`; else silence
    std::int32_t postgap; // sectors of silence after the track, in no frame
};

// An open CHD: its file, what it holds, and the hunk decoded last, kept
// while a copy reads it.
struct ChdImage {
    int fd;
    std::int64_t file_bytes;
    ChdHeader header;
    std::vector<ChdHunk> hunks;
    std::vector<ChdTrack> tracks;
    std::int64_t cached_hunk = -1;
    std::vector<std::uint8_t> hunk;    // the cached hunk's bytes
    std::vector<std::uint8_t> stored;  // a hunk's bytes as the file has them
    std::vector<std::uint8_t> scratch; // a codec's work space
    std::string failure;               // why the last read failed
};

// The CRC-16 (CCITT, starting from all ones) the map keeps of hunks and of itself.
std::uint16_t chd_crc16(const std::uint8_t* bytes, std::size_t count);

// Reads and checks the header at the start of the file.
bool read_chd_header(int fd, std::int64_t file_bytes, ChdHeader& header, std::string& reason);

// Reads the hunk map, compressed or not, and checks it against the file.
bool read_chd_map(int fd, std::int64_t file_bytes, const ChdHeader& header, std::vector<ChdHunk>& hunks,
                  std::string& reason);

// Reads the track metadata (CHT2, or CHTR of older files) in track order.
bool read_chd_tracks(int fd, std::int64_t file_bytes, std::uint64_t meta_offset, std::vector<ChdTrack>& tracks,
                     std::string& reason);

// Decodes a hunk stored with `codec` into `hunk` (hunk_bytes long): a
// generic codec over the whole hunk, a CD codec as decode_cd_hunk does.
bool decode_chd_hunk(std::uint32_t codec, const std::uint8_t* stored, std::uint32_t length, std::uint8_t* hunk,
                     std::uint32_t hunk_bytes, std::vector<std::uint8_t>& scratch);

// A hunk stored with a CD codec: the frames' sector bytes and their
// sub-channel bytes, each part decoded, put back together.
bool decode_cd_hunk(std::uint32_t codec, const std::uint8_t* stored, std::uint32_t length, std::uint8_t* hunk,
                    std::uint32_t hunk_bytes, std::vector<std::uint8_t>& scratch);

// The base codecs, each from `in_bytes` at `in` into exactly `out_bytes` at
// `out`; what follows the bytes they fill is left unread. Deflate raw;
// LZMA raw as chdman writes it (lc 3, lp 0, pb 2, no end mark), which any
// dictionary of at least the output decodes; zstd frames.
bool inflate_exactly(const std::uint8_t* in, std::uint32_t in_bytes, std::uint8_t* out, std::uint32_t out_bytes);
bool unlzma_exactly(const std::uint8_t* in, std::uint32_t in_bytes, std::uint8_t* out, std::uint32_t out_bytes);
bool unzstd_exactly(const std::uint8_t* in, std::uint32_t in_bytes, std::uint8_t* out, std::uint32_t out_bytes);

// FLAC frames of 16-bit stereo at 44100 Hz, in blocks of the samples of
// `out_bytes` halved down to `largest_block` at most, into `out_bytes` of
// samples in that byte order; `used` is how many of the stored bytes they took.
bool decode_chd_flac_samples(const std::uint8_t* in, std::uint32_t in_bytes, std::uint8_t* out, std::uint32_t out_bytes,
                             std::uint32_t largest_block, bool big_endian, std::uint32_t& used);
