// The spans a disc image is laid out as: each sheet reader lays its disc out
// span after span from sector 0, and bytes in no file run together.
#include "platform/posix/image/common/image_spans.h"

#include <algorithm>

namespace {

constexpr std::int64_t kSectorBytes = CDROM_RAW_SECTOR_BYTES;

void add_span(std::vector<ImageSpan>& spans, const ImageSpan& span) {
    if (span.bytes <= 0) {
        return;
    }
    // Bytes in no file after bytes of the same kind are one span: a sheet's
    // gaps and padding stay few.
    const bool in_no_file =
        span.kind != SpanKind::file && span.kind != SpanKind::decoded && span.kind != SpanKind::chd && span.fd < 0;
    if (!spans.empty() && in_no_file && spans.back().kind == span.kind && spans.back().fd < 0 &&
        spans.back().cooked_form == span.cooked_form) {
        spans.back().bytes += span.bytes;
        return;
    }
    spans.push_back(span);
}

} // namespace

std::int64_t spans_end(const std::vector<ImageSpan>& spans) {
    return spans.empty() ? 0 : spans.back().disc_byte + spans.back().bytes;
}

void lay_file_bytes(std::vector<ImageSpan>& spans, int fd, std::int64_t file_offset, std::int64_t bytes, bool swap,
                    std::int32_t file_sector_bytes) {
    add_span(spans, ImageSpan{spans_end(spans), bytes, SpanKind::file, swap, fd, file_offset, file_sector_bytes, -1,
                              CookedForm::mode1});
}

void lay_cooked_sectors(std::vector<ImageSpan>& spans, int fd, std::int64_t file_offset, std::int64_t sectors,
                        CookedForm form, std::int32_t file_sector_bytes) {
    pad_to_sector(spans);
    add_span(spans, ImageSpan{spans_end(spans), sectors * kSectorBytes, SpanKind::cooked, false, fd, file_offset,
                              file_sector_bytes, -1, form});
}

void lay_decoded_bytes(std::vector<ImageSpan>& spans, std::int32_t decoder, std::int64_t offset, std::int64_t bytes) {
    add_span(spans, ImageSpan{spans_end(spans), bytes, SpanKind::decoded, false, -1, offset, CDROM_RAW_SECTOR_BYTES,
                              decoder, CookedForm::mode1});
}

void lay_chd_frames(std::vector<ImageSpan>& spans, std::int64_t chd_byte, std::int64_t bytes, bool swap) {
    add_span(spans, ImageSpan{spans_end(spans), bytes, SpanKind::chd, swap, -1, chd_byte,
                              CDROM_RAW_SECTOR_BYTES + CD_SUBCHANNEL_BYTES, -1, CookedForm::mode1});
}

void lay_chd_cooked_frames(std::vector<ImageSpan>& spans, std::int64_t chd_byte, std::int64_t sectors,
                           CookedForm form) {
    pad_to_sector(spans);
    add_span(spans, ImageSpan{spans_end(spans), sectors * kSectorBytes, SpanKind::chd_cooked, false, -1, chd_byte,
                              CDROM_RAW_SECTOR_BYTES + CD_SUBCHANNEL_BYTES, -1, form});
}

void lay_bytes(std::vector<ImageSpan>& spans, SpanKind kind, std::int64_t bytes) {
    add_span(spans,
             ImageSpan{spans_end(spans), bytes, kind, false, -1, 0, CDROM_RAW_SECTOR_BYTES, -1, CookedForm::mode1});
}

void pad_to_sector(std::vector<ImageSpan>& spans) {
    const std::int64_t part = spans_end(spans) % kSectorBytes;
    lay_bytes(spans, SpanKind::silence, part == 0 ? 0 : kSectorBytes - part);
}

std::int64_t disc_bytes_in_file(std::int64_t file_bytes, std::int32_t file_sector_bytes) {
    return file_bytes / file_sector_bytes * kSectorBytes + std::min(file_bytes % file_sector_bytes, kSectorBytes);
}
