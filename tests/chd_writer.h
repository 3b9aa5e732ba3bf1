// CHD files (version 5) of CD frames written by the tests themselves, as MAME
// defines the format, for what chdman here cannot write (cdzs and zstd hunks)
// and what it never would (a hunk that repeats itself, an incomplete code).
// The file is the 124-byte header, the metadata chain, the hunks, then the
// compressed map: a 16-byte head, each hunk's kind in a canonical Huffman
// code (4 bits a kind unless told), then each hunk's length and CRC or the
// hunk it repeats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One hunk as the map tells it.
struct ChdEntry {
    std::uint32_t kind;    // 0-3 a codec's slot, 4 stored as it is, 5 a repeat
    std::string stored;    // the bytes the file keeps (kinds 0-4)
    std::uint64_t repeats; // the hunk a repeat names (kind 5)
    std::uint16_t crc;     // of the decoded hunk (kinds 0-4)
};

struct ChdMetadata {
    std::string tag;  // four letters
    std::string text; // with its NUL when a track's
};

struct ChdLayout {
    std::uint32_t version;
    std::string codecs[4]; // four-letter tags, "" for an empty slot
    std::uint32_t hunk_bytes;
    std::uint64_t logical_bytes;
    std::vector<ChdMetadata> metadata; // chained in this order
    std::vector<ChdEntry> hunks;
    std::vector<std::uint8_t> kind_lengths; // the 16 kinds' code lengths; empty for 4 each
};

struct ChdBytes {
    std::string bytes;
    std::vector<std::size_t> metadata_at; // each entry's 16-byte head
    std::vector<std::size_t> stored_at;   // each hunk's stored bytes (0 for a repeat)
};

ChdBytes write_chd(const ChdLayout& layout);

// CRC-16/CCITT-FALSE: polynomial 0x1021 from 0xffff, a bit at a time.
std::uint16_t crc16_ccitt(const std::string& bytes);

// How write_chd's hunks are made from their frames: cdzs (the sectors' part
// and the sub-channel each a zstd frame), cdzl (each raw deflate, which
// chdman reads, to check this writer against), zstd (the whole hunk one
// zstd frame).
enum class TestCodec { cdzs, cdzl, zstd };

// The hunk as `codec` stores it; `cut` bytes left off the end of the
// sectors' part before it is packed, for a part that unpacks whole but short.
std::string encode_hunk(TestCodec codec, const std::string& hunk, std::size_t cut = 0);

// A track for chd_layout: "AUDIO" or "MODE1_RAW" and its raw sectors.
struct ChdTrackBytes {
    std::string type;
    std::string sectors;
};

// The tracks' frames as a CHD keeps them: each sector and 96 bytes of zero
// sub-channel a frame, audio samples big-endian, each track's frames padded
// with zeros to a multiple of 4.
std::string chd_frames(const std::vector<ChdTrackBytes>& tracks);

// The tracks as a CHD of those frames: CHT2 entries with no gaps, every
// hunk by `codec` in slot 0, the last padded with zeros.
ChdLayout chd_layout(const std::vector<ChdTrackBytes>& tracks, std::uint32_t hunk_bytes, TestCodec codec);
