// The hunk map of a CHD. An uncompressed file's map is 4 bytes a hunk (its
// offset in hunks; 0 for none written). A compressed file's map is a 16-byte
// head (the coded map's bytes, the first hunk's offset, the CRC of the map as
// 12-byte entries, the widths of the length, self and parent fields) and a
// bit stream: each hunk's kind, Huffman coded with runs, then each hunk's
// length, CRC or reference.
#include "platform/big_endian.h"
#include "platform/posix/image/chd/chd_bits.h"
#include "platform/posix/image/chd/chd_file.h"
#include "platform/posix/model/whole_read.h"

namespace {

constexpr std::uint32_t kMapHeadBytes = 16;
constexpr std::uint32_t kEntryBytes = 12;

// The kinds of the coded stream: the stored ones, then the shorthands.
enum : std::uint32_t {
    kKindNone = 4,
    kKindSelf = 5,
    kKindParent = 6,
    kRunSmall = 7,    // the last kind for this hunk and 2 + a count more
    kRunLarge = 8,    // the same with a count of two symbols, from 18 more
    kSelfSame = 9,    // the hunk the last self reference named
    kSelfNext = 10,   // the one after it
    kParentSelf = 11, // the parent's hunk at the same place
    kParentSame = 12,
    kParentNext = 13,
};

bool read_plain_map(int fd, std::int64_t file_bytes, const ChdHeader& header, std::vector<ChdHunk>& hunks,
                    std::string& reason) {
    std::vector<std::uint8_t> map(std::size_t{header.hunk_count} * 4);
    if (!read_whole(fd, map.data(), map.size(), static_cast<std::int64_t>(header.map_offset))) {
        reason = "damaged CHD map";
        return false;
    }
    for (std::uint32_t i = 0; i < header.hunk_count; ++i) {
        const std::uint64_t offset = std::uint64_t{load_be32(&map[4 * std::size_t{i}])} * header.hunk_bytes;
        if (offset + header.hunk_bytes > static_cast<std::uint64_t>(file_bytes)) {
            reason = "damaged CHD map: hunk " + std::to_string(i) + " past the end of the file";
            return false;
        }
        hunks.push_back(
            ChdHunk{offset == 0 ? ChdHunkKind::zeros : ChdHunkKind::none, header.hunk_bytes, offset, 0, false});
    }
    return true;
}

// Each hunk's kind, the runs spelled out.
bool read_kinds(ChdBits& bits, std::uint32_t hunk_count, std::vector<std::uint8_t>& kinds) {
    ChdHuffman huffman{16, 8, {}, {}};
    if (!import_chd_huffman(huffman, bits)) {
        return false;
    }
    std::uint32_t last = 0;
    while (kinds.size() < hunk_count) {
        const std::uint32_t kind = decode_chd_symbol(huffman, bits);
        std::uint32_t repeat = 1;
        if (kind == kRunSmall) {
            repeat = 1 + 2 + decode_chd_symbol(huffman, bits);
        } else if (kind == kRunLarge) {
            repeat = 1 + 2 + 16 + (decode_chd_symbol(huffman, bits) << 4);
            repeat += decode_chd_symbol(huffman, bits);
        } else {
            last = kind;
        }
        // A run may not reach past the last hunk.
        if (kinds.size() + repeat > hunk_count || chd_bits_overrun(bits)) {
            return false;
        }
        kinds.insert(kinds.end(), repeat, static_cast<std::uint8_t>(last));
    }
    return true;
}

bool read_coded_map(int fd, std::int64_t file_bytes, const ChdHeader& header, std::vector<ChdHunk>& hunks,
                    std::string& reason) {
    reason = "damaged CHD map";
    // 1. The head, and the coded bytes after it inside the file.
    std::uint8_t head[kMapHeadBytes];
    if (!read_whole(fd, head, kMapHeadBytes, static_cast<std::int64_t>(header.map_offset))) {
        return false;
    }
    const std::uint32_t coded_bytes = load_be32(head);
    std::uint64_t offset = std::uint64_t{load_be16(head + 4)} << 32 | load_be32(head + 6);
    const std::uint16_t map_crc = load_be16(head + 10);
    const int length_bits = head[12];
    const int self_bits = head[13];
    const int parent_bits = head[14];
    if (header.map_offset + kMapHeadBytes + coded_bytes > static_cast<std::uint64_t>(file_bytes) || length_bits > 32 ||
        self_bits > 32 || parent_bits > 32) {
        return false;
    }
    std::vector<std::uint8_t> coded(coded_bytes);
    if (!read_whole(fd, coded.data(), coded.size(), static_cast<std::int64_t>(header.map_offset + kMapHeadBytes))) {
        return false;
    }
    ChdBits bits{coded.data(), coded_bytes, 0};
    std::vector<std::uint8_t> kinds;
    if (!read_kinds(bits, header.hunk_count, kinds)) {
        return false;
    }
    // 2. Each hunk's fields, as the 12-byte entries the CRC is taken over.
    std::vector<std::uint8_t> entries(std::size_t{header.hunk_count} * kEntryBytes);
    std::uint64_t last_self = 0;
    for (std::uint32_t i = 0; i < header.hunk_count; ++i) {
        std::uint32_t kind = kinds[i];
        std::uint32_t length = 0;
        std::uint64_t at = offset;
        std::uint16_t crc = 0;
        if (kind < kKindNone) {
            length = read_chd_bits(bits, length_bits);
            crc = static_cast<std::uint16_t>(read_chd_bits(bits, 16));
            offset += length;
        } else if (kind == kKindNone) {
            length = header.hunk_bytes;
            crc = static_cast<std::uint16_t>(read_chd_bits(bits, 16));
            offset += length;
        } else if (kind == kKindSelf || kind == kSelfSame || kind == kSelfNext) {
            last_self = kind == kKindSelf ? read_chd_bits(bits, self_bits) : last_self + (kind == kSelfNext ? 1 : 0);
            at = last_self;
            kind = kKindSelf;
        } else if (kind == kKindParent || kind == kParentSelf || kind == kParentSame || kind == kParentNext) {
            reason = "the CHD needs its parent CHD";
            return false;
        } else {
            return false;
        }
        std::uint8_t* entry = &entries[std::size_t{i} * kEntryBytes];
        entry[0] = static_cast<std::uint8_t>(kind);
        entry[1] = static_cast<std::uint8_t>(length >> 16);
        store_be16(entry + 2, static_cast<std::uint16_t>(length));
        store_be16(entry + 4, static_cast<std::uint16_t>(at >> 32));
        store_be32(entry + 6, static_cast<std::uint32_t>(at));
        store_be16(entry + 10, crc);
        hunks.push_back(ChdHunk{static_cast<ChdHunkKind>(kind), length, at, crc, true});
    }
    // 3. The map's own CRC, then every hunk inside the file and every
    //    reference to an earlier hunk.
    if (chd_bits_overrun(bits) || chd_crc16(entries.data(), entries.size()) != map_crc) {
        return false;
    }
    for (std::uint32_t i = 0; i < header.hunk_count; ++i) {
        const ChdHunk& hunk = hunks[i];
        // A repeat of itself or of a later hunk would have no end.
        if (hunk.kind == ChdHunkKind::self && hunk.offset >= i) {
            reason = "damaged CHD map: hunk " + std::to_string(i) + " repeats no earlier hunk";
            return false;
        }
        if (hunk.kind != ChdHunkKind::self && hunk.offset + hunk.length > static_cast<std::uint64_t>(file_bytes)) {
            reason = "damaged CHD map: hunk " + std::to_string(i) + " lies outside the file";
            return false;
        }
    }
    reason.clear();
    return true;
}

} // namespace

bool read_chd_map(int fd, std::int64_t file_bytes, const ChdHeader& header, std::vector<ChdHunk>& hunks,
                  std::string& reason) {
    hunks.clear();
    return header.compressors[0] == kChdCodecNone ? read_plain_map(fd, file_bytes, header, hunks, reason)
                                                  : read_coded_map(fd, file_bytes, header, hunks, reason);
}
