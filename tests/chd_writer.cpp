// The CHD writer of the tests, from MAME's definitions of the header, the
// metadata entries, the version 5 map and the CD codecs' framing.
#include "tests/chd_writer.h"

#include <zlib.h>
#include <zstd.h>

namespace {

constexpr std::uint32_t kFrameBytes = 2448;
constexpr std::uint32_t kSectorBytes = 2352;
constexpr std::uint32_t kSubBytes = 96;
constexpr std::size_t kHeaderBytes = 124;

void append_be(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>(value >> (8 * i) & 0xff);
    }
}

void store_be(std::string& out, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * (bytes - 1 - i)) & 0xff);
    }
}

struct BitWriter {
    std::string bytes;
    std::uint64_t bit = 0;
};

// Most significant bit first.
void write_bits(BitWriter& out, std::uint64_t value, int how_many) {
    for (int i = how_many - 1; i >= 0; --i, ++out.bit) {
        if (out.bit % 8 == 0) {
            out.bytes += '\0';
        }
        if ((value >> i & 1) != 0) {
            out.bytes.back() = static_cast<char>(out.bytes.back() | 1 << (7 - out.bit % 8));
        }
    }
}

// The bits that hold every value up to `largest`.
int bits_for(std::uint64_t largest) {
    int bits = 0;
    while (largest >> bits != 0) {
        ++bits;
    }
    return bits;
}

// Canonical codes from code lengths as MAME assigns them: the longest codes
// take the lowest values, and codes of one length go in symbol order.
std::vector<std::uint32_t> canonical_codes(const std::vector<std::uint8_t>& lengths) {
    std::uint32_t start[33] = {};
    for (const std::uint8_t length : lengths) {
        ++start[length];
    }
    std::uint32_t next = 0;
    for (int length = 32; length > 0; --length) {
        const std::uint32_t count = start[length];
        start[length] = next;
        next = (next + count) >> 1;
    }
    std::vector<std::uint32_t> codes;
    for (const std::uint8_t length : lengths) {
        codes.push_back(length == 0 ? 0 : start[length]++);
    }
    return codes;
}

std::string raw_deflate(const std::string& bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string zstd_frame(const std::string& bytes) {
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3));
    return out;
}

} // namespace

std::uint16_t crc16_ccitt(const std::string& bytes) {
    std::uint32_t crc = 0xffff;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint32_t>(static_cast<std::uint8_t>(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? (crc << 1 ^ 0x1021) & 0xffff : crc << 1 & 0xffff;
        }
    }
    return static_cast<std::uint16_t>(crc);
}

std::string encode_hunk(TestCodec codec, const std::string& hunk, std::size_t cut) {
    if (codec == TestCodec::zstd) {
        return zstd_frame(hunk);
    }
    // The frames' sectors end to end, then their sub-channel; no frame's
    // sync and parity left out, so the bitmap is all zeros.
    const std::size_t frames = hunk.size() / kFrameBytes;
    std::string sectors;
    std::string subs;
    for (std::size_t f = 0; f < frames; ++f) {
        sectors += hunk.substr(f * kFrameBytes, kSectorBytes);
        subs += hunk.substr(f * kFrameBytes + kSectorBytes, kSubBytes);
    }
    sectors.resize(sectors.size() - cut);
    const std::string base = codec == TestCodec::cdzs ? zstd_frame(sectors) : raw_deflate(sectors);
    const std::string rest = codec == TestCodec::cdzs ? zstd_frame(subs) : raw_deflate(subs);
    std::string stored((frames + 7) / 8, '\0');
    append_be(stored, base.size(), hunk.size() < 65536 ? 2 : 3);
    return stored + base + rest;
}

std::string chd_frames(const std::vector<ChdTrackBytes>& tracks) {
    std::string frames;
    for (const ChdTrackBytes& track : tracks) {
        const std::size_t count = track.sectors.size() / kSectorBytes;
        for (std::size_t s = 0; s < count; ++s) {
            std::string sector = track.sectors.substr(s * kSectorBytes, kSectorBytes);
            if (track.type == "AUDIO") {
                for (std::size_t i = 0; i + 1 < sector.size(); i += 2) {
                    std::swap(sector[i], sector[i + 1]);
                }
            }
            frames += sector + std::string(kSubBytes, '\0');
        }
        frames.append((4 - count % 4) % 4 * kFrameBytes, '\0');
    }
    return frames;
}

ChdLayout chd_layout(const std::vector<ChdTrackBytes>& tracks, std::uint32_t hunk_bytes, TestCodec codec) {
    static const char* const kTags[] = {"cdzs", "cdzl", "zstd"};
    ChdLayout layout{5, {kTags[static_cast<int>(codec)], "", "", ""}, hunk_bytes, 0, {}, {}, {}};
    // 1. The tracks' CHT2 entries and frames.
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const std::size_t count = tracks[t].sectors.size() / kSectorBytes;
        layout.metadata.push_back({"CHT2", "TRACK:" + std::to_string(t + 1) + " TYPE:" + tracks[t].type +
                                               " SUBTYPE:NONE FRAMES:" + std::to_string(count) +
                                               " PREGAP:0 PGTYPE:MODE1 PGSUB:NONE POSTGAP:0" + std::string(1, '\0')});
    }
    std::string frames = chd_frames(tracks);
    // 2. The hunks, the last padded with zeros.
    layout.logical_bytes = frames.size();
    frames.append((hunk_bytes - frames.size() % hunk_bytes) % hunk_bytes, '\0');
    for (std::size_t at = 0; at < frames.size(); at += hunk_bytes) {
        const std::string hunk = frames.substr(at, hunk_bytes);
        layout.hunks.push_back({0, encode_hunk(codec, hunk), 0, crc16_ccitt(hunk)});
    }
    return layout;
}

ChdBytes write_chd(const ChdLayout& layout) {
    ChdBytes file;
    // 1. The header, its map offset written last; no SHA-1s.
    std::string& out = file.bytes;
    out = "MComprHD";
    append_be(out, kHeaderBytes, 4);
    append_be(out, layout.version, 4);
    for (const std::string& tag : layout.codecs) {
        std::uint32_t value = 0;
        for (const char c : tag) {
            value = value << 8 | static_cast<std::uint8_t>(c);
        }
        append_be(out, value, 4);
    }
    append_be(out, layout.logical_bytes, 8);
    append_be(out, 0, 8);
    append_be(out, layout.metadata.empty() ? 0 : kHeaderBytes, 8);
    append_be(out, layout.hunk_bytes, 4);
    append_be(out, kFrameBytes, 4);
    out.append(60, '\0');
    // 2. The metadata chain: tag, flags (a checksum kept), length, next.
    for (std::size_t i = 0; i < layout.metadata.size(); ++i) {
        file.metadata_at.push_back(out.size());
        const ChdMetadata& entry = layout.metadata[i];
        out += entry.tag;
        out += '\x01';
        append_be(out, entry.text.size(), 3);
        const bool last = i + 1 == layout.metadata.size();
        append_be(out, last ? 0 : out.size() + 8 + entry.text.size(), 8);
        out += entry.text;
    }
    // 3. The stored hunks, end to end, and the map's 12-byte entries its CRC covers.
    std::string entries;
    std::uint64_t first = 0;
    std::uint64_t longest = 0;
    std::uint64_t farthest = 0;
    for (const ChdEntry& hunk : layout.hunks) {
        const bool stored = hunk.kind <= 4;
        const std::uint64_t length = hunk.kind < 4 ? hunk.stored.size() : hunk.kind == 4 ? layout.hunk_bytes : 0;
        file.stored_at.push_back(stored ? out.size() : 0);
        first = first == 0 && stored ? out.size() : first;
        entries += static_cast<char>(hunk.kind);
        append_be(entries, length, 3);
        append_be(entries, stored ? out.size() : hunk.repeats, 6);
        append_be(entries, stored ? hunk.crc : 0, 2);
        out += stored ? hunk.stored : "";
        longest = hunk.kind < 4 && length > longest ? length : longest;
        farthest = hunk.kind == 5 && hunk.repeats > farthest ? hunk.repeats : farthest;
    }
    // 4. The map: the kinds' code lengths (a length of 1 written twice, as
    //    1 escapes a run), each hunk's kind, then its fields.
    std::vector<std::uint8_t> lengths = layout.kind_lengths;
    if (lengths.empty()) {
        lengths.assign(16, 4);
    }
    BitWriter bits;
    for (const std::uint8_t length : lengths) {
        write_bits(bits, length, 4);
        if (length == 1) {
            write_bits(bits, 1, 4);
        }
    }
    const std::vector<std::uint32_t> codes = canonical_codes(lengths);
    for (const ChdEntry& hunk : layout.hunks) {
        write_bits(bits, codes[hunk.kind], lengths[hunk.kind]);
    }
    const int length_bits = bits_for(longest);
    const int self_bits = bits_for(farthest);
    for (const ChdEntry& hunk : layout.hunks) {
        if (hunk.kind < 4) {
            write_bits(bits, hunk.stored.size(), length_bits);
        }
        if (hunk.kind <= 4) {
            write_bits(bits, hunk.crc, 16);
        } else {
            write_bits(bits, hunk.repeats, self_bits);
        }
    }
    const std::size_t map = out.size();
    append_be(out, bits.bytes.size(), 4);
    append_be(out, first, 6);
    append_be(out, crc16_ccitt(entries), 2);
    out += static_cast<char>(length_bits);
    out += static_cast<char>(self_bits);
    out += '\0'; // no parent
    out += '\0';
    out += bits.bytes;
    store_be(out, 40, map, 8);
    return file;
}
