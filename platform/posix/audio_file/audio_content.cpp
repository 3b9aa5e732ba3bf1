// What an audio file of an image holds, told by its first bytes: WAVE, AIFF,
// the lossless formats and other compressed audio, or else raw sectors.
#include "platform/posix/audio_file/audio_file_parts.h"
#include "platform/posix/model/whole_read.h"

#include <sys/stat.h>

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

// What other compressed audio the file starts with, or nullptr. An ID3v2
// tag heads MP3 files; FLAC and WavPack behind one are told first.
const char* compressed_format(const std::uint8_t* head, std::int64_t length) {
    if (starts_with(head, length, "ID3") || mpeg_frame_header(head, length)) {
        return "MP3 audio";
    }
    if (starts_with(head, length, "OggS")) {
        return "Ogg audio";
    }
    if (starts_with(head, length, "MAC ")) {
        return "Monkey's Audio";
    }
    return nullptr;
}

} // namespace

APIRET examine_audio_file(int fd, AudioFileData& data, std::string& why) {
    // 1. The file's size and its first 12 bytes: a RIFF or FORM header.
    struct stat info;
    std::uint8_t head[12] = {};
    const std::int64_t got = fstat(fd, &info) == 0 ? read_upto(fd, head, sizeof head, 0) : -1;
    if (got < 0) {
        why = "cannot be read";
        return ERROR_READ_FAULT;
    }
    data = AudioFileData{AudioContent::raw, false, 0, info.st_size};
    // 2. WAVE and AIFF, whose chunks say where the samples lie.
    if (starts_with(head, got, "RIFF") && starts_with(head + 8, got - 8, "WAVE")) {
        return examine_wave(fd, info.st_size, data, why);
    }
    if (starts_with(head, got, "FORM") &&
        (starts_with(head + 8, got - 8, "AIFF") || starts_with(head + 8, got - 8, "AIFC"))) {
        return examine_aiff(fd, info.st_size, head[11] == 'C', data, why);
    }
    if (starts_with(head, got, "RIFF") || starts_with(head, got, "FORM")) {
        why = "is neither a WAVE nor an AIFF file";
        return ERROR_BAD_FORMAT;
    }
    // 3. Compressed audio, which only a decoder reads.
    const LosslessFormat lossless = lossless_format_of(fd);
    const char* compressed = lossless == LosslessFormat::flac      ? "FLAC audio"
                             : lossless == LosslessFormat::wavpack ? "WavPack audio"
                                                                   : compressed_format(head, got);
    if (compressed != nullptr) {
        why = std::string("is ") + compressed + ", which korvex does not read";
        return ERROR_BAD_FORMAT;
    }
    // 4. Anything else is raw sectors.
    return NO_ERROR;
}
