#include "platform/posix/image/image_source.h"

#include "platform/little_endian.h"
#include "platform/posix/system_status.h"
#include "platform/posix/whole_read.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool starts_with(const std::uint8_t* head, std::int64_t length, const char* magic) {
    const std::size_t n = std::strlen(magic);
    return length >= static_cast<std::int64_t>(n) && std::memcmp(head, magic, n) == 0;
}

std::uint32_t load_be32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

std::uint16_t load_be16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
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

// What other compressed audio the file starts with, or nullptr.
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

// The "fmt " chunk of a WAVE file: PCM, or WAVE_FORMAT_EXTENSIBLE with the PCM
// sub-format, of CD audio.
bool wave_format(const std::uint8_t* format, std::int64_t size, std::string& why) {
    static const std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    const std::uint16_t tag = load_le16(format);
    const bool extensible = tag == 0xFFFE && size >= 40 && std::memcmp(format + 24, kPcmSubFormat, 16) == 0;
    if (tag != 1 && !extensible) {
        why = "is a WAVE file of compressed audio, not PCM";
        return false;
    }
    why = refusal_of_shape(load_le16(format + 2), load_le16(format + 14), load_le32(format + 4));
    return why.empty();
}

// Walks the chunks of a RIFF/WAVE file for "fmt " and "data".
APIRET examine_wave(int fd, std::int64_t file_bytes, ImageSource& source, std::string& why) {
    bool format_ok = false;
    std::int64_t at = 12;
    while (at + 8 <= file_bytes) {
        std::uint8_t chunk[8 + 40] = {};
        const std::int64_t got = read_upto(fd, chunk, sizeof chunk, at);
        if (got < 8) {
            return ERROR_READ_FAULT;
        }
        const std::int64_t size = load_le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || got < 24) {
                why = "is a damaged WAVE file";
                return ERROR_BAD_FORMAT;
            }
            if (!wave_format(chunk + 8, size, why)) {
                return ERROR_BAD_FORMAT;
            }
            format_ok = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format_ok) {
                why = "is a WAVE file with no format before its data";
                return ERROR_BAD_FORMAT;
            }
            // Writers that stream leave the size unknown (0 or all ones): the
            // data runs to the file's end.
            const std::int64_t left = file_bytes - at - 8;
            const bool unknown = size == 0 || size == 0xFFFFFFFF;
            source.content = AudioContent::wave;
            source.big_endian = false;
            source.data_offset = at + 8;
            source.data_bytes = !unknown && size < left ? size : left;
            return NO_ERROR;
        }
        at += 8 + size + (size & 1);
    }
    why = "is a WAVE file without audio data";
    return ERROR_BAD_FORMAT;
}

// An IEEE 754 extended-precision number, as AIFF writes its sample rate;
// rates that are no whole number come out truncated.
std::uint32_t extended_to_integer(const std::uint8_t* bytes) {
    const int exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
    std::uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i) {
        mantissa = mantissa << 8 | bytes[i];
    }
    const int shift = 16383 + 63 - exponent;
    if ((bytes[0] & 0x80) != 0 || shift < 32 || shift > 63) {
        return 0;
    }
    return static_cast<std::uint32_t>(mantissa >> shift);
}

// Walks the chunks of a FORM/AIFF (or AIFF-C, uncompressed) file for "COMM"
// and "SSND".
APIRET examine_aiff(int fd, std::int64_t file_bytes, bool aifc, ImageSource& source, std::string& why) {
    bool format_ok = false;
    bool little_endian = false;
    std::int64_t at = 12;
    while (at + 8 <= file_bytes) {
        std::uint8_t chunk[8 + 22] = {};
        const std::int64_t got = read_upto(fd, chunk, sizeof chunk, at);
        if (got < 8) {
            return ERROR_READ_FAULT;
        }
        const std::int64_t size = load_be32(chunk + 4);
        if (std::memcmp(chunk, "COMM", 4) == 0) {
            if (size < 18 || got < 26 || (aifc && (size < 22 || got < 30))) {
                why = "is a damaged AIFF file";
                return ERROR_BAD_FORMAT;
            }
            const std::uint8_t* comm = chunk + 8;
            if (aifc && std::memcmp(comm + 18, "NONE", 4) != 0 && std::memcmp(comm + 18, "sowt", 4) != 0) {
                why = "is an AIFF-C file of compressed audio";
                return ERROR_BAD_FORMAT;
            }
            little_endian = aifc && std::memcmp(comm + 18, "sowt", 4) == 0;
            why = refusal_of_shape(load_be16(comm), load_be16(comm + 6), extended_to_integer(comm + 8));
            if (!why.empty()) {
                return ERROR_BAD_FORMAT;
            }
            format_ok = true;
        } else if (std::memcmp(chunk, "SSND", 4) == 0) {
            if (!format_ok || size < 8 || got < 16) {
                why = format_ok ? "is a damaged AIFF file" : "is an AIFF file with no format before its data";
                return ERROR_BAD_FORMAT;
            }
            const std::int64_t offset = load_be32(chunk + 8);
            const std::int64_t data_at = at + 16 + offset;
            const std::int64_t in_chunk = size - 8 - offset;
            const std::int64_t left = file_bytes - data_at;
            source.content = AudioContent::aiff;
            source.big_endian = !little_endian;
            source.data_offset = data_at;
            source.data_bytes = in_chunk < 0 || left < 0 ? 0 : (in_chunk < left ? in_chunk : left);
            return NO_ERROR;
        }
        at += 8 + size + (size & 1);
    }
    why = "is an AIFF file without audio data";
    return ERROR_BAD_FORMAT;
}

// What open_image_file says of a file that is not there, for file_refusal.
constexpr const char* kMissing = "does not exist";

const char* reason_of_errno(int error) {
    switch (error) {
    case ENOENT:
        return kMissing;
    case EACCES:
    case EPERM:
        return "may not be read";
    case EMFILE:
    case ENFILE:
        return "cannot be opened: too many open files";
    default:
        return "cannot be opened";
    }
}

bool same_file(const struct stat& info, const ImageFileHold& file) {
    return static_cast<std::uint64_t>(info.st_dev) == file.device &&
           static_cast<std::uint64_t>(info.st_ino) == file.inode;
}

} // namespace

APIRET open_image_file(const std::string& path, bool exclusive, OpenDrive& drive, int& fd, std::string& why) {
    // 1. Only a regular file; stat first, so that opening never waits.
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        why = reason_of_errno(errno);
        return status_of_errno(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        why = "is no regular file";
        return ERROR_INVALID_DRIVE;
    }
    // 2. A file the image holds already.
    struct stat sheet;
    if (drive.hold_fd >= 0 && fstat(drive.hold_fd, &sheet) == 0 &&
        same_file(info, ImageFileHold{drive.hold_fd, static_cast<std::uint64_t>(sheet.st_dev),
                                      static_cast<std::uint64_t>(sheet.st_ino)})) {
        fd = drive.hold_fd;
        return NO_ERROR;
    }
    for (const ImageFileHold& file : drive.files) {
        if (same_file(info, file)) {
            fd = file.fd;
            return NO_ERROR;
        }
    }
    // 3. Open it without waiting, check it again, and hold it.
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = reason_of_errno(errno);
        return status_of_errno(errno);
    }
    drive.files.push_back(
        ImageFileHold{fd, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)});
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !same_file(info, drive.files.back())) {
        why = "changed while it was opened";
        return ERROR_INVALID_DRIVE;
    }
    if (exclusive && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        why = errno == EWOULDBLOCK ? "is locked by another process" : reason_of_errno(errno);
        return status_of_errno(errno);
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); // a copy reads a track front to back
    return NO_ERROR;
}

std::string file_refusal(const std::string& name, const std::string& why, const char* holder) {
    if (why == kMissing) {
        return "no file \"" + name + "\"" + (name[0] == '/' ? "" : std::string(" beside ") + holder);
    }
    return "\"" + name + "\" " + why;
}

std::int64_t image_file_bytes(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 ? info.st_size : -1;
}

APIRET examine_image_file(int fd, ImageSource& source, std::string& why) {
    struct stat info;
    std::uint8_t head[12] = {};
    const std::int64_t got = fstat(fd, &info) == 0 ? read_upto(fd, head, sizeof head, 0) : -1;
    if (got < 0) {
        why = "cannot be read";
        return ERROR_READ_FAULT;
    }
    source = ImageSource{fd, AudioContent::raw, false, 0, info.st_size, -1};
    if (starts_with(head, got, "RIFF") && starts_with(head + 8, got - 8, "WAVE")) {
        return examine_wave(fd, info.st_size, source, why);
    }
    if (starts_with(head, got, "FORM") &&
        (starts_with(head + 8, got - 8, "AIFF") || starts_with(head + 8, got - 8, "AIFC"))) {
        return examine_aiff(fd, info.st_size, head[11] == 'C', source, why);
    }
    if (starts_with(head, got, "RIFF") || starts_with(head, got, "FORM")) {
        why = "is neither a WAVE nor an AIFF file";
        return ERROR_BAD_FORMAT;
    }
    const LosslessFormat lossless = lossless_format_of(fd);
    const char* compressed = lossless == LosslessFormat::flac      ? "FLAC audio"
                             : lossless == LosslessFormat::wavpack ? "WavPack audio"
                                                                   : compressed_format(head, got);
    if (compressed != nullptr) {
        why = std::string("is ") + compressed + ", which korvex does not read";
        return ERROR_BAD_FORMAT;
    }
    return NO_ERROR;
}

APIRET open_lossless_source(const std::string& path, int fd, bool exclusive, OpenDrive& drive, ImageSource& source,
                            std::string& why) {
    // 1. A file named twice keeps its one decoder.
    for (std::size_t d = 0; d < drive.decoders.size(); ++d) {
        if (drive.decoders[d].fd == fd) {
            source = ImageSource{fd, AudioContent::lossless,        false,
                                 0,  drive.decoders[d].total_bytes, static_cast<std::int32_t>(d)};
            return NO_ERROR;
        }
    }
    const LosslessFormat format = lossless_format_of(fd);
    if (format == LosslessFormat::none) {
        return ERROR_INVALID_DATA;
    }
    // 2. A WavPack file's correction file, where there is one beside it.
    int correction_fd = -1;
    if (format == LosslessFormat::wavpack) {
        const std::size_t dot = path.rfind('.');
        const std::size_t slash = path.rfind('/');
        const std::string correction =
            (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot)) +
            ".wvc";
        struct stat info;
        if (stat(correction.c_str(), &info) == 0) {
            std::string correction_why;
            const APIRET opened = open_image_file(correction, exclusive, drive, correction_fd, correction_why);
            if (opened != NO_ERROR) {
                why = "has a correction file that " + correction_why;
                return opened;
            }
        }
    }
    // 3. The decoder, which tells whether the file holds CD audio.
    LosslessFile decoder{};
    const APIRET status = open_lossless_file(fd, correction_fd, decoder, why);
    if (status != NO_ERROR) {
        return status;
    }
    drive.decoders.push_back(decoder);
    source = ImageSource{fd, AudioContent::lossless, false,
                         0,  decoder.total_bytes,    static_cast<std::int32_t>(drive.decoders.size() - 1)};
    return NO_ERROR;
}
