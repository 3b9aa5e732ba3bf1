#include "platform/posix/image/image_spans.h"

#include "platform/posix/image/chd_image.h"
#include "platform/posix/image/disc_image.h"
#include "platform/posix/whole_read.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::int64_t kSectorBytes = CDROM_RAW_SECTOR_BYTES;

void add_span(std::vector<ImageSpan>& spans, const ImageSpan& span) {
    if (span.bytes <= 0) {
        return;
    }
    // Bytes in no file after bytes of the same kind are one span: a sheet's
    // gaps and padding stay few.
    const bool in_no_file = span.kind != SpanKind::file && span.kind != SpanKind::decoded && span.kind != SpanKind::chd;
    if (!spans.empty() && in_no_file && spans.back().kind == span.kind) {
        spans.back().bytes += span.bytes;
        return;
    }
    spans.push_back(span);
}

// A span's bytes [within, within + bytes) from its file into `into`.
bool read_span_bytes(const ImageSpan& span, std::int64_t within, std::int64_t bytes, std::uint8_t* into) {
    if (span.file_sector_bytes == kSectorBytes) {
        return read_whole(span.fd, into, static_cast<std::size_t>(bytes), span.file_offset + within);
    }
    // Sub-channel data follows each sector in the file: a read a sector.
    while (bytes > 0) {
        const std::int64_t in_sector = within % kSectorBytes;
        const std::int64_t n = std::min(bytes, kSectorBytes - in_sector);
        const std::int64_t at = span.file_offset + within / kSectorBytes * span.file_sector_bytes + in_sector;
        if (!read_whole(span.fd, into, static_cast<std::size_t>(n), at)) {
            return false;
        }
        into += n;
        within += n;
        bytes -= n;
    }
    return true;
}

// A CHD span's bytes [within, within + bytes): a read a frame.
APIRET read_chd_span(OpenDrive& drive, const ImageSpan& span, std::int64_t within, std::int64_t bytes,
                     std::uint8_t* into) {
    while (bytes > 0) {
        const std::int64_t in_sector = within % kSectorBytes;
        const std::int64_t n = std::min(bytes, kSectorBytes - in_sector);
        const std::int64_t at = span.file_offset + within / kSectorBytes * span.file_sector_bytes + in_sector;
        const APIRET status =
            read_chd_frame_bytes(drive, static_cast<std::uint64_t>(at), static_cast<std::uint32_t>(n), into);
        if (status != NO_ERROR) {
            return status;
        }
        into += n;
        within += n;
        bytes -= n;
    }
    return NO_ERROR;
}

// Big-endian samples to the little-endian ones a drive delivers; `bytes`
// starts on a sample, as every file span does.
void swap_byte_pairs(std::uint8_t* bytes, std::int64_t count) {
    for (std::int64_t i = 0; i + 1 < count; i += 2) {
        std::swap(bytes[i], bytes[i + 1]);
    }
}

} // namespace

std::int64_t spans_end(const std::vector<ImageSpan>& spans) {
    return spans.empty() ? 0 : spans.back().disc_byte + spans.back().bytes;
}

void lay_file_bytes(std::vector<ImageSpan>& spans, int fd, std::int64_t file_offset, std::int64_t bytes, bool swap,
                    std::int32_t file_sector_bytes) {
    add_span(spans, ImageSpan{spans_end(spans), bytes, SpanKind::file, swap, fd, file_offset, file_sector_bytes, -1});
}

void lay_decoded_bytes(std::vector<ImageSpan>& spans, std::int32_t decoder, std::int64_t offset, std::int64_t bytes) {
    add_span(spans,
             ImageSpan{spans_end(spans), bytes, SpanKind::decoded, false, -1, offset, CDROM_RAW_SECTOR_BYTES, decoder});
}

void lay_chd_frames(std::vector<ImageSpan>& spans, std::int64_t chd_byte, std::int64_t bytes, bool swap) {
    add_span(spans, ImageSpan{spans_end(spans), bytes, SpanKind::chd, swap, -1, chd_byte,
                              CDROM_RAW_SECTOR_BYTES + CD_SUBCHANNEL_BYTES, -1});
}

void lay_bytes(std::vector<ImageSpan>& spans, SpanKind kind, std::int64_t bytes) {
    add_span(spans, ImageSpan{spans_end(spans), bytes, kind, false, -1, 0, CDROM_RAW_SECTOR_BYTES, -1});
}

void pad_to_sector(std::vector<ImageSpan>& spans) {
    const std::int64_t part = spans_end(spans) % kSectorBytes;
    lay_bytes(spans, SpanKind::silence, part == 0 ? 0 : kSectorBytes - part);
}

std::int64_t disc_bytes_in_file(std::int64_t file_bytes, std::int32_t file_sector_bytes) {
    return file_bytes / file_sector_bytes * kSectorBytes + std::min(file_bytes % file_sector_bytes, kSectorBytes);
}

APIRET read_image_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                          std::uint32_t& delivered) {
    delivered = 0;
    std::int64_t at = start * kSectorBytes;
    std::int64_t left = count * kSectorBytes;
    // The span that holds the first byte: the last one that begins at or before it.
    auto span = std::upper_bound(drive.spans.begin(), drive.spans.end(), at,
                                 [](std::int64_t byte, const ImageSpan& s) { return byte < s.disc_byte; });
    if (span == drive.spans.begin()) {
        return ERROR_SECTOR_NOT_FOUND;
    }
    for (--span; left > 0; ++span) {
        if (span == drive.spans.end()) {
            return ERROR_SECTOR_NOT_FOUND;
        }
        const std::int64_t within = at - span->disc_byte;
        const std::int64_t n = std::min(left, span->bytes - within);
        switch (span->kind) {
        case SpanKind::file:
            if (!read_span_bytes(*span, within, n, buffer)) {
                return ERROR_READ_FAULT;
            }
            if (span->swap) {
                swap_byte_pairs(buffer, n);
            }
            break;
        case SpanKind::decoded: {
            const APIRET status =
                read_lossless_bytes(drive.decoders[static_cast<std::size_t>(span->decoder)], span->file_offset + within,
                                    static_cast<std::uint32_t>(n), buffer);
            if (status != NO_ERROR) {
                drive.read_failure = drive.decoders[static_cast<std::size_t>(span->decoder)].failure;
                return status;
            }
            break;
        }
        case SpanKind::chd: {
            const APIRET status = read_chd_span(drive, *span, within, n, buffer);
            if (status != NO_ERROR) {
                return status;
            }
            if (span->swap) {
                swap_byte_pairs(buffer, n);
            }
            break;
        }
        case SpanKind::silence:
            std::memset(buffer, 0, static_cast<std::size_t>(n));
            break;
        case SpanKind::cooked:
            return ERROR_READ_FAULT; // stored without the raw sector's headers
        case SpanKind::no_sector:
            return ERROR_SECTOR_NOT_FOUND;
        }
        buffer += n;
        at += n;
        left -= n;
        // Whole sectors only: a sector is delivered once all its bytes are.
        delivered = static_cast<std::uint32_t>((at / kSectorBytes - start) * kSectorBytes);
    }
    return NO_ERROR;
}

void close_image_files(OpenDrive& drive) {
    for (LosslessFile& decoder : drive.decoders) {
        close_lossless_file(decoder);
    }
    drive.decoders.clear();
    for (const ImageFileHold& file : drive.files) {
        close(file.fd);
    }
    drive.files.clear();
    drive.spans.clear();
    drive.chd.reset();
}
