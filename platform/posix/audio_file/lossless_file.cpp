#include "platform/posix/audio_file/lossless_file.h"

#include "platform/posix/whole_read.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::int64_t kId3HeaderBytes = 10;

// The length of an ID3v2 tag that heads a file: its header, its size as four
// 7-bit bytes, and a footer when the flags say so.
std::int64_t id3_tag_bytes(const std::uint8_t* head) {
    if (std::memcmp(head, "ID3", 3) != 0 || ((head[6] | head[7] | head[8] | head[9]) & 0x80) != 0) {
        return 0;
    }
    const std::int64_t size = head[6] << 21 | head[7] << 14 | head[8] << 7 | head[9];
    const bool footer = (head[5] & 0x10) != 0;
    return kId3HeaderBytes + size + (footer ? kId3HeaderBytes : 0);
}

bool starts_with(int fd, std::int64_t at, const char* magic) {
    char head[4];
    return read_whole(fd, head, sizeof head, at) && std::memcmp(head, magic, sizeof head) == 0;
}

} // namespace

LosslessFormat lossless_format_of(int fd) {
    std::uint8_t head[kId3HeaderBytes] = {};
    if (!read_whole(fd, head, sizeof head, 0)) {
        return LosslessFormat::none;
    }
    if (std::memcmp(head, "wvpk", 4) == 0) {
        return LosslessFormat::wavpack;
    }
    return starts_with(fd, id3_tag_bytes(head), "fLaC") ? LosslessFormat::flac : LosslessFormat::none;
}

bool take_kept_samples(const KeptSamples& kept, std::int64_t& sample, std::uint32_t& samples, std::uint8_t*& out) {
    if (sample < kept.first || sample >= kept.first + kept.samples) {
        return false;
    }
    const auto from = static_cast<std::uint32_t>(sample - kept.first);
    const std::uint32_t take = std::min(samples, kept.samples - from);
    std::copy_n(kept.bytes.data() + std::size_t{from} * kBytesPerSample, std::size_t{take} * kBytesPerSample, out);
    out += std::size_t{take} * kBytesPerSample;
    sample += take;
    samples -= take;
    return true;
}

void store_cd_samples(const std::int32_t* left, const std::int32_t* right, std::size_t stride, std::uint32_t samples,
                      std::uint8_t* out) {
    // One 32-bit store a sample, the left channel in its low half: half the
    // stores of two 16-bit ones.
    for (std::uint32_t i = 0; i < samples; ++i) {
        const std::size_t at = i * stride;
        store_le32(out + std::size_t{i} * kBytesPerSample,
                   static_cast<std::uint32_t>(static_cast<std::uint16_t>(left[at])) |
                       static_cast<std::uint32_t>(static_cast<std::uint16_t>(right[at])) << 16);
    }
}

std::string refusal_of_shape(unsigned channels, unsigned bits, unsigned rate) {
    if (channels != 2) {
        return channels == 1 ? "is mono, a CD holds 2 channels"
                             : "has " + std::to_string(channels) + " channels, a CD holds 2";
    }
    if (bits != 16) {
        return "is " + std::to_string(bits) + "-bit, a CD holds 16";
    }
    if (rate != 44100) {
        return "is " + std::to_string(rate) + " Hz, a CD holds 44100";
    }
    return "";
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
    if (offset < 0 || offset % kBytesPerSample != 0 || bytes % kBytesPerSample != 0 ||
        offset + bytes > file.total_bytes) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::int64_t sample = offset / kBytesPerSample;
    const std::uint32_t samples = bytes / kBytesPerSample;
    if (file.flac != nullptr) {
        return read_flac_samples(file, sample, samples, out);
    }
    if (file.wavpack != nullptr) {
        return read_wavpack_samples(file, sample, samples, out);
    }
    return ERROR_INVALID_HANDLE; // no decoder open
}

void close_lossless_file(LosslessFile& file) {
    close_flac_file(file);
    close_wavpack_file(file);
    file = LosslessFile{};
}
