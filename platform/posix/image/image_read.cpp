// Raw sectors read back from an image's spans: bytes of its files, cooked
// sectors built raw, decoded samples, CHD frames, and silence.
#include "platform/posix/image/disc_image.h"

#include "platform/posix/image/chd/chd_image.h"
#include "platform/posix/image/common/image_hold.h"
#include "platform/posix/model/whole_read.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::int64_t kSectorBytes = CDROM_RAW_SECTOR_BYTES;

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

// Disc bytes [within, within + bytes) of a cooked span into `into`: its
// sectors' stored bytes read at once, each built into its raw sector. The
// span starts on a sector.
bool read_cooked_bytes(const ImageSpan& span, std::int64_t within, std::int64_t bytes, std::uint8_t* into) {
    const std::int64_t first = within / kSectorBytes;
    const std::int64_t sectors = (within + bytes + kSectorBytes - 1) / kSectorBytes - first;
    const std::int64_t stored_bytes = cooked_bytes(span.cooked_form);
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(sectors * span.file_sector_bytes));
    if (span.fd >= 0 && !read_whole(span.fd, stored.data(),
                                    static_cast<std::size_t>((sectors - 1) * span.file_sector_bytes + stored_bytes),
                                    span.file_offset + first * span.file_sector_bytes)) {
        return false;
    }
    std::uint8_t raw[kSectorBytes];
    const auto sector_zero = static_cast<std::int32_t>(span.disc_byte / kSectorBytes + first);
    for (std::int64_t s = 0; s < sectors; ++s) {
        build_raw_sector(sector_zero + static_cast<std::int32_t>(s), span.cooked_form,
                         stored.data() + s * span.file_sector_bytes, raw);
        const std::int64_t from = s == 0 ? within % kSectorBytes : 0;
        const std::int64_t n = std::min(bytes, kSectorBytes - from);
        std::memcpy(into, raw + from, static_cast<std::size_t>(n));
        into += n;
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

// A cooked CHD span's bytes [within, within + bytes): each sector's user
// data taken from its frame and built into its raw sector.
APIRET read_chd_cooked_span(OpenDrive& drive, const ImageSpan& span, std::int64_t within, std::int64_t bytes,
                            std::uint8_t* into) {
    const std::uint32_t stored_bytes = cooked_bytes(span.cooked_form);
    std::uint8_t stored[kSectorBytes];
    std::uint8_t raw[kSectorBytes];
    while (bytes > 0) {
        const std::int64_t sector = within / kSectorBytes;
        const std::int64_t in_sector = within % kSectorBytes;
        const std::int64_t n = std::min(bytes, kSectorBytes - in_sector);
        const APIRET status =
            read_chd_frame_bytes(drive, static_cast<std::uint64_t>(span.file_offset + sector * span.file_sector_bytes),
                                 stored_bytes, stored);
        if (status != NO_ERROR) {
            return status;
        }
        build_raw_sector(static_cast<std::int32_t>(span.disc_byte / kSectorBytes + sector), span.cooked_form, stored,
                         raw);
        std::memcpy(into, raw + in_sector, static_cast<std::size_t>(n));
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

APIRET read_image_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                          std::uint32_t& delivered) {
    delivered = 0;
    std::int64_t at = start * kSectorBytes;
    std::int64_t left = count * kSectorBytes;
    // The span that holds the first byte: the last one that begins at or before it.
    auto span = std::upper_bound(drive.image->spans.begin(), drive.image->spans.end(), at,
                                 [](std::int64_t byte, const ImageSpan& s) { return byte < s.disc_byte; });
    if (span == drive.image->spans.begin()) {
        return ERROR_SECTOR_NOT_FOUND;
    }
    for (--span; left > 0; ++span) {
        if (span == drive.image->spans.end()) {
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
                read_lossless_bytes(drive.image->decoders[static_cast<std::size_t>(span->decoder)],
                                    span->file_offset + within, static_cast<std::uint32_t>(n), buffer);
            if (status != NO_ERROR) {
                drive.read_failure = drive.image->decoders[static_cast<std::size_t>(span->decoder)].failure;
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
        case SpanKind::chd_cooked: {
            const APIRET status = read_chd_cooked_span(drive, *span, within, n, buffer);
            if (status != NO_ERROR) {
                return status;
            }
            break;
        }
        case SpanKind::silence:
            std::memset(buffer, 0, static_cast<std::size_t>(n));
            break;
        case SpanKind::cooked:
            if (!read_cooked_bytes(*span, within, n, buffer)) {
                return ERROR_READ_FAULT;
            }
            break;
        case SpanKind::mode0:
            return ERROR_READ_FAULT;
        case SpanKind::no_sector:
            return ERROR_SECTOR_NOT_FOUND;
        }
        buffer += n;
        at += n;
        left -= n;
        // Whole sectors only: a sector is delivered once all its bytes are.
        delivered = static_cast<std::uint32_t>((at / kSectorBytes - start) * kSectorBytes);
    }
    // The drive's current position: the last sector read.
    if (count > 0) {
        drive.image->last_read = start + static_cast<std::int32_t>(count) - 1;
        drive.image->read_any = true;
    }
    return NO_ERROR;
}
