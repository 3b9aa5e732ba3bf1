// The header of a CHD file: version 5, 124 bytes, big-endian.
#include "platform/big_endian.h"
#include "platform/disc_arithmetic.h"
#include "platform/posix/image/chd/chd_file.h"
#include "platform/posix/model/whole_read.h"

#include <cstring>

namespace {

constexpr std::uint32_t kHeaderBytes = 124;
constexpr std::uint32_t kVersionAt = 12;
constexpr std::uint32_t kCompressorsAt = 16;
constexpr std::uint32_t kLogicalBytesAt = 32;
constexpr std::uint32_t kMapOffsetAt = 40;
constexpr std::uint32_t kMetaOffsetAt = 48;
constexpr std::uint32_t kHunkBytesAt = 56;
constexpr std::uint32_t kUnitBytesAt = 60;
constexpr std::uint32_t kParentSha1At = 104;
constexpr std::uint32_t kSha1Bytes = 20;

bool known_codec(std::uint32_t tag) {
    const std::uint32_t known[] = {kChdCodecNone, kChdCodecCdZlib, kChdCodecCdLzma,  kChdCodecCdFlac, kChdCodecCdZstd,
                                   kChdCodecZlib, kChdCodecLzma,   kChdCodecHuffman, kChdCodecFlac,   kChdCodecZstd};
    for (const std::uint32_t codec : known) {
        if (tag == codec) {
            return true;
        }
    }
    return false;
}

// A codec tag as its four letters, for a refusal.
std::string tag_text(std::uint32_t tag) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(tag >> shift & 0xff);
        text += c >= 0x20 && c < 0x7f ? c : '?';
    }
    return text;
}

} // namespace

bool read_chd_header(int fd, std::int64_t file_bytes, ChdHeader& header, std::string& reason) {
    std::uint8_t bytes[kHeaderBytes];
    // 1. The magic and the version: version 5 alone is read.
    if (file_bytes < 16 || !read_whole(fd, bytes, 16, 0) || std::memcmp(bytes, "MComprHD", 8) != 0) {
        reason = "not a CHD file";
        return false;
    }
    const std::uint32_t version = load_be32(bytes + kVersionAt);
    if (version != 5) {
        reason = "CHD version " + std::to_string(version) + " is not read, only version 5";
        return false;
    }
    if (load_be32(bytes + 8) != kHeaderBytes || !read_whole(fd, bytes, kHeaderBytes, 0)) {
        reason = "damaged CHD header";
        return false;
    }
    // 2. The codecs: the CD ones and the generic ones chdman's createcd writes.
    for (int slot = 0; slot < 4; ++slot) {
        header.compressors[slot] = load_be32(bytes + kCompressorsAt + 4 * slot);
        if (!known_codec(header.compressors[slot])) {
            reason = "CHD codec " + tag_text(header.compressors[slot]) + " is not supported";
            return false;
        }
    }
    // 3. A parent: its hunks are not in this file.
    for (std::uint32_t i = 0; i < kSha1Bytes; ++i) {
        if (bytes[kParentSha1At + i] != 0) {
            reason = "the CHD needs its parent CHD";
            return false;
        }
    }
    // 4. The sizes: whole CD frames to a hunk, no more frames than the
    //    longest disc has, and a map and metadata inside the file.
    header.logical_bytes = load_be64(bytes + kLogicalBytesAt);
    header.map_offset = load_be64(bytes + kMapOffsetAt);
    header.meta_offset = load_be64(bytes + kMetaOffsetAt);
    header.hunk_bytes = load_be32(bytes + kHunkBytesAt);
    header.unit_bytes = load_be32(bytes + kUnitBytesAt);
    const auto file = static_cast<std::uint64_t>(file_bytes);
    if (header.unit_bytes != kChdFrameBytes || header.hunk_bytes == 0 || header.hunk_bytes % kChdFrameBytes != 0 ||
        header.hunk_bytes > (1u << 24) || header.map_offset < kHeaderBytes || header.map_offset >= file ||
        header.meta_offset >= file || header.logical_bytes % kChdFrameBytes != 0 ||
        header.logical_bytes / kChdFrameBytes > static_cast<std::uint64_t>(CD_LONGEST_DISC_SECTORS)) {
        reason = "damaged CHD header";
        return false;
    }
    const std::uint64_t hunks = (header.logical_bytes + header.hunk_bytes - 1) / header.hunk_bytes;
    if (hunks == 0 || hunks > file) {
        reason = "damaged CHD header";
        return false;
    }
    header.hunk_count = static_cast<std::uint32_t>(hunks);
    return true;
}
