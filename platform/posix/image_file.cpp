#include "platform/posix/image_file.h"

#include <unistd.h>

#include <cstring>

namespace {

bool starts_with(const std::uint8_t* head, std::int64_t length, const char* magic) {
    const std::size_t n = std::strlen(magic);
    return length >= static_cast<std::int64_t>(n) && std::memcmp(head, magic, n) == 0;
}

// An MPEG audio frame header: the sync bits, then a version, layer, bit rate
// and sample rate that are all valid, which silence or a data track's sync
// pattern never are.
bool mpeg_frame_header(const std::uint8_t* head, std::int64_t length) {
    if (length < 4 || head[0] != 0xFF || (head[1] & 0xE0) != 0xE0) {
        return false;
    }
    const int version = head[1] >> 3 & 3;
    const int layer = head[1] >> 1 & 3;
    const int bit_rate = head[2] >> 4;
    const int sample_rate = head[2] >> 2 & 3;
    return version != 1 && layer != 0 && bit_rate != 0 && bit_rate != 15 && sample_rate != 3;
}

// Compressed and other audio formats that are no raw sectors.
bool other_audio_format(const std::uint8_t* head, std::int64_t length) {
    const bool mpeg_frame = mpeg_frame_header(head, length);
    return starts_with(head, length, "fLaC") || starts_with(head, length, "ID3") || starts_with(head, length, "OggS") ||
           starts_with(head, length, "FORM") || mpeg_frame;
}

// Walks the chunks of a RIFF/WAVE file for "fmt " and "data".
APIRET examine_wave(int fd, std::int64_t file_bytes, ImageFile& file) {
    bool format_ok = false;
    std::int64_t at = 12;
    while (at + 8 <= file_bytes) {
        std::uint8_t chunk[8 + 16];
        const ssize_t got = pread(fd, chunk, sizeof chunk, at);
        if (got < 8) {
            return ERROR_READ_FAULT;
        }
        const std::int64_t size = load_le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || got < 24) {
                return ERROR_BAD_FORMAT;
            }
            const std::uint8_t* format = chunk + 8;
            format_ok = load_le16(format) == 1 && load_le16(format + 2) == 2 && load_le32(format + 4) == 44100 &&
                        load_le16(format + 14) == 16;
            if (!format_ok) {
                return ERROR_BAD_FORMAT;
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format_ok) {
                return ERROR_BAD_FORMAT;
            }
            file = ImageFile{true, at + 8, size < file_bytes - at - 8 ? size : file_bytes - at - 8};
            return NO_ERROR;
        }
        at += 8 + size + (size & 1);
    }
    return ERROR_BAD_FORMAT;
}

} // namespace

APIRET examine_image_file(int fd, std::int64_t file_bytes, ImageFile& file) {
    std::uint8_t head[12] = {};
    const ssize_t got = pread(fd, head, sizeof head, 0);
    if (got < 0) {
        return ERROR_READ_FAULT;
    }
    if (starts_with(head, got, "RIFF")) {
        return got == 12 && std::memcmp(head + 8, "WAVE", 4) == 0 ? examine_wave(fd, file_bytes, file)
                                                                  : ERROR_BAD_FORMAT;
    }
    if (other_audio_format(head, got)) {
        return ERROR_BAD_FORMAT;
    }
    file = ImageFile{false, 0, file_bytes};
    return NO_ERROR;
}
