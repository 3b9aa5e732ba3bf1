// The ID3v2 tag that taggers put at the head of FLAC, WavPack and MP3 files.
#include "platform/posix/audio_file/audio_file_parts.h"
#include "platform/posix/model/whole_read.h"

#include <cstring>

namespace {

// "ID3", the version (2 bytes), the flags, the size as four 7-bit bytes.
constexpr std::int64_t kId3HeaderBytes = 10;
constexpr std::uint8_t kId3FooterFlag = 0x10;

} // namespace

std::int64_t id3_tag_bytes(int fd) {
    std::uint8_t head[kId3HeaderBytes];
    if (!read_whole(fd, head, sizeof head, 0) || std::memcmp(head, "ID3", 3) != 0 ||
        ((head[6] | head[7] | head[8] | head[9]) & 0x80) != 0) {
        return 0;
    }
    const std::int64_t size = head[6] << 21 | head[7] << 14 | head[8] << 7 | head[9];
    const bool footer = (head[5] & kId3FooterFlag) != 0;
    return kId3HeaderBytes + size + (footer ? kId3HeaderBytes : 0);
}
