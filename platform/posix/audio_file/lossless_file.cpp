// Opening, reading and closing a FLAC or WavPack file, whichever it is.
#include "platform/posix/audio_file/audio_file_parts.h"

#include "platform/posix/model/whole_read.h"

#include <cstring>

namespace {

bool starts_with(int fd, std::int64_t at, const char* magic) {
    char head[4];
    return read_whole(fd, head, sizeof head, at) && std::memcmp(head, magic, sizeof head) == 0;
}

} // namespace

LosslessFormat lossless_format_of(int fd) {
    const std::int64_t start = id3_tag_bytes(fd);
    if (starts_with(fd, start, "wvpk")) {
        return LosslessFormat::wavpack;
    }
    return starts_with(fd, start, "fLaC") ? LosslessFormat::flac : LosslessFormat::none;
}

APIRET open_lossless_file(int fd, int correction_fd, LosslessFile& file, std::string& reason) {
    file = LosslessFile{};
    file.fd = fd;
    file.correction_fd = correction_fd;
    file.format = lossless_format_of(fd);
    APIRET status = ERROR_INVALID_DATA;
    std::uint8_t first = 0;
    if (file.format == LosslessFormat::flac) {
        status = open_flac_file(file, reason);
    } else if (file.format == LosslessFormat::wavpack) {
        status = open_wavpack_file(file, reason);
    } else if (read_upto(fd, &first, 1, 0) < 0) {
        status = ERROR_READ_FAULT; // of no format because it cannot be read
    }
    if (status == NO_ERROR && file.total_bytes <= 0) {
        reason = "gives no length";
        status = ERROR_BAD_FORMAT;
    }
    if (status == ERROR_READ_FAULT && reason.empty()) {
        reason = "cannot be read";
    }
    if (status != NO_ERROR) {
        close_flac_file(file);
        close_wavpack_file(file);
    }
    return status;
}

APIRET read_lossless_bytes(LosslessFile& file, std::int64_t offset, std::uint32_t bytes, std::uint8_t* out) {
    if (offset < 0 || offset % CD_BYTES_PER_SAMPLE != 0 || bytes % CD_BYTES_PER_SAMPLE != 0 ||
        offset + bytes > file.total_bytes) {
        return ERROR_INVALID_PARAMETER;
    }
    if (file.flac == nullptr && file.wavpack == nullptr) {
        return ERROR_INVALID_HANDLE; // no decoder open
    }
    std::int64_t sample = offset / CD_BYTES_PER_SAMPLE;
    const std::uint32_t samples = bytes / CD_BYTES_PER_SAMPLE;
    const APIRET status = file.flac != nullptr ? read_flac_samples(file, sample, samples, out)
                                               : read_wavpack_samples(file, sample, samples, out);
    file.failure.clear();
    if (status != NO_ERROR) {
        file.failure =
            file.name +
            (status == ERROR_READ_FAULT ? ": cannot be read at sample " : ": damaged or cut short at sample ") +
            std::to_string(sample);
    }
    return status;
}

void close_lossless_file(LosslessFile& file) {
    close_flac_file(file);
    close_wavpack_file(file);
    file = LosslessFile{};
}
