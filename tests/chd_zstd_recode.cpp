// The map's layout: a 16-byte head (coded bytes, first hunk's 48-bit offset,
// CRC-16 of the 12-byte entries, the length and self fields' widths), then
// bits: each hunk's kind, Huffman coded, then each hunk's fields. The kinds
// stay as they were; the fields after them are written with the new lengths.
#include "tests/chd_zstd_recode.h"

#include "platform/big_endian.h"
#include "platform/posix/image/chd_bits.h"
#include "platform/posix/image/chd_file.h"

#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kCodec0 = 0, kNone = 4, kSelf = 5, kRunSmall = 7, kRunLarge = 8, kSelfSame = 9, kSelfNext = 10;

struct Entry {
    std::uint32_t kind;
    std::uint32_t length;
    std::uint64_t reference; // the earlier hunk a self reference names
    std::uint32_t crc;
};

struct BitWriter {
    std::vector<std::uint8_t> bytes;
    std::uint64_t bit = 0;
};

void write_bits(BitWriter& out, std::uint64_t value, int how_many) {
    for (int i = how_many - 1; i >= 0; --i, ++out.bit) {
        if (out.bit % 8 == 0) {
            out.bytes.push_back(0);
        }
        out.bytes.back() = static_cast<std::uint8_t>(out.bytes.back() | (value >> i & 1) << (7 - out.bit % 8));
    }
}

const std::uint8_t* at(const std::string& bytes, std::size_t offset) {
    return reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset;
}

// The kinds, runs spelled out, and the bits they take.
bool read_kinds(ChdBits& bits, std::uint32_t hunk_count, std::vector<std::uint32_t>& kinds) {
    ChdHuffman huffman{16, 8, {}, {}};
    if (!import_chd_huffman(huffman, bits)) {
        return false;
    }
    std::uint32_t last = 0;
    while (kinds.size() < hunk_count && !chd_bits_overrun(bits)) {
        const std::uint32_t kind = decode_chd_symbol(huffman, bits);
        std::uint32_t repeat = 1;
        if (kind == kRunSmall) {
            repeat = 3 + decode_chd_symbol(huffman, bits);
        } else if (kind == kRunLarge) {
            repeat = 19 + (decode_chd_symbol(huffman, bits) << 4);
            repeat += decode_chd_symbol(huffman, bits);
        } else {
            last = kind;
        }
        kinds.insert(kinds.end(), repeat, last);
    }
    return kinds.size() == hunk_count;
}

// A cdzl hunk with its sectors' part as a zstd frame; `cut` bytes left off that part.
std::string recode_hunk(const std::string& stored, std::uint32_t hunk_bytes, std::uint32_t cut, std::size_t& head) {
    const std::uint32_t frames = hunk_bytes / kChdFrameBytes;
    const std::uint32_t bitmap = (frames + 7) / 8;
    const std::uint32_t length_bytes = hunk_bytes < 65536 ? 2 : 3;
    std::uint32_t base = 0;
    for (std::uint32_t i = 0; i < length_bytes; ++i) {
        base = base << 8 | static_cast<std::uint8_t>(stored[bitmap + i]);
    }
    head = bitmap + length_bytes;
    std::vector<std::uint8_t> sectors(frames * kChdSectorBytes);
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = const_cast<std::uint8_t*>(at(stored, head));
    stream.avail_in = base;
    stream.next_out = sectors.data();
    stream.avail_out = static_cast<uInt>(sectors.size());
    inflate(&stream, Z_FINISH);
    const bool whole = stream.avail_out == 0;
    inflateEnd(&stream);
    std::vector<std::uint8_t> packed(ZSTD_compressBound(sectors.size()));
    const std::size_t made = ZSTD_compress(packed.data(), packed.size(), sectors.data(), sectors.size() - cut, 3);
    if (!whole || ZSTD_isError(made) != 0 || made >> (8 * length_bytes) != 0) {
        return "";
    }
    std::string hunk = stored.substr(0, bitmap);
    for (std::uint32_t i = length_bytes; i-- > 0;) {
        hunk += static_cast<char>(made >> (8 * i) & 0xff);
    }
    hunk.append(reinterpret_cast<const char*>(packed.data()), made);
    return hunk + stored.substr(head + base);
}

} // namespace

ZstdChd recode_cdzl_as_cdzs(const std::string& chd, std::size_t short_hunk) {
    ZstdChd result{"", 0, 0};
    // 1. The header and the map's head.
    const std::uint64_t logical = load_be64(at(chd, 32));
    const std::size_t map = load_be64(at(chd, 40));
    const std::uint32_t hunk_bytes = load_be32(at(chd, 56));
    const auto hunk_count = static_cast<std::uint32_t>((logical + hunk_bytes - 1) / hunk_bytes);
    const std::uint32_t coded_bytes = load_be32(at(chd, map));
    const std::uint64_t first = std::uint64_t{load_be16(at(chd, map + 4))} << 32 | load_be32(at(chd, map + 6));
    const int length_bits = chd[map + 12];
    const int self_bits = chd[map + 13];
    // 2. The kinds, then the old fields.
    ChdBits bits{at(chd, map + 16), coded_bytes, 0};
    std::vector<std::uint32_t> kinds;
    if (!read_kinds(bits, hunk_count, kinds)) {
        return result;
    }
    const std::uint64_t kinds_end = bits.bit;
    std::vector<Entry> entries;
    std::uint64_t last_self = 0;
    for (const std::uint32_t kind : kinds) {
        Entry entry{kind, 0, 0, 0};
        if (kind < kNone) {
            entry.length = read_chd_bits(bits, length_bits);
            entry.crc = read_chd_bits(bits, 16);
        } else if (kind == kNone) {
            entry.length = hunk_bytes;
            entry.crc = read_chd_bits(bits, 16);
        } else if (kind == kSelf || kind == kSelfSame || kind == kSelfNext) {
            last_self = kind == kSelf ? read_chd_bits(bits, self_bits) : last_self + (kind == kSelfNext ? 1 : 0);
            entry.reference = last_self;
        } else {
            return result;
        }
        entries.push_back(entry);
    }
    // 3. The hunks, those of slot 0 recoded, in the order the map gives them.
    std::string hunks;
    std::uint64_t offset = first;
    int new_length_bits = length_bits;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& entry = entries[i];
        if (entry.kind > kNone) {
            continue;
        }
        std::string stored = chd.substr(offset, entry.length);
        offset += entry.length;
        if (entry.kind == kCodec0) {
            std::size_t head = 0;
            stored = recode_hunk(stored, hunk_bytes, i == short_hunk ? 1 : 0, head);
            if (stored.empty()) {
                return result;
            }
            if (result.first_frame == 0) {
                result.first_frame = first + hunks.size() + head;
                result.first_hunk = i;
            }
            entry.length = static_cast<std::uint32_t>(stored.size());
            while (entry.length >> new_length_bits != 0) {
                ++new_length_bits; // a length the old width cannot hold widens the field
            }
        }
        hunks += stored;
    }
    // 4. The kinds' bits as they were, the fields after them, and the CRC
    //    of the entries, self references as kind 5.
    BitWriter out;
    ChdBits prefix{at(chd, map + 16), coded_bytes, 0};
    for (std::uint64_t b = 0; b < kinds_end; ++b) {
        write_bits(out, read_chd_bits(prefix, 1), 1);
    }
    std::vector<std::uint8_t> crc_bytes;
    std::uint64_t hunk_at = first;
    for (const Entry& entry : entries) {
        std::uint8_t row[12] = {};
        row[0] = static_cast<std::uint8_t>(entry.kind <= kNone ? entry.kind : kSelf);
        if (entry.kind <= kNone) {
            if (entry.kind < kNone) {
                write_bits(out, entry.length, new_length_bits);
            }
            write_bits(out, entry.crc, 16);
            row[1] = static_cast<std::uint8_t>(entry.length >> 16);
            store_be16(row + 2, static_cast<std::uint16_t>(entry.length));
            store_be16(row + 4, static_cast<std::uint16_t>(hunk_at >> 32));
            store_be32(row + 6, static_cast<std::uint32_t>(hunk_at));
            store_be16(row + 10, static_cast<std::uint16_t>(entry.crc));
            hunk_at += entry.length;
        } else {
            if (entry.kind == kSelf) {
                write_bits(out, entry.reference, self_bits);
            }
            store_be16(row + 4, static_cast<std::uint16_t>(entry.reference >> 32));
            store_be32(row + 6, static_cast<std::uint32_t>(entry.reference));
        }
        crc_bytes.insert(crc_bytes.end(), row, row + 12);
    }
    // 5. The file: the header and metadata, the hunks, the new map.
    std::string head = chd.substr(map, 16);
    std::uint8_t* head_bytes = reinterpret_cast<std::uint8_t*>(head.data());
    store_be32(head_bytes, static_cast<std::uint32_t>(out.bytes.size()));
    store_be16(head_bytes + 10, chd_crc16(crc_bytes.data(), crc_bytes.size()));
    head[12] = static_cast<char>(new_length_bits);
    result.bytes = chd.substr(0, first) + hunks + head + std::string(out.bytes.begin(), out.bytes.end());
    std::uint8_t* header = reinterpret_cast<std::uint8_t*>(result.bytes.data());
    store_be32(header + 16, kChdCodecCdZstd);
    const std::uint64_t new_map = first + hunks.size();
    store_be32(header + 40, static_cast<std::uint32_t>(new_map >> 32));
    store_be32(header + 44, static_cast<std::uint32_t>(new_map));
    return result;
}
