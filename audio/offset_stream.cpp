// The copy as a stream of disc sectors moved by the read offset: the sectors
// read, the bytes of them the WAV holds, and a pass over them.
#include "audio/track_copy.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

constexpr std::int32_t kSamplesPerSector = CDROM_RAW_SECTOR_BYTES / 4;

std::int64_t byte_of(std::int32_t sector) {
    return static_cast<std::int64_t>(sector) * CDROM_RAW_SECTOR_BYTES;
}

// The part of n disc bytes from `sector` on that the WAV holds.
struct HeldBytes {
    std::int64_t first; // disc bytes [first, end)
    std::int64_t end;
};

HeldBytes held_bytes(const CopyStream& stream, std::int32_t sector, std::uint32_t n) {
    const std::int64_t first = byte_of(sector);
    const std::int64_t end = first + n;
    return HeldBytes{first > stream.out_first ? first : stream.out_first, end < stream.out_end ? end : stream.out_end};
}

} // namespace

CopyStream copy_stream(std::int32_t track_first, std::int32_t track_end, std::int32_t offset_samples) {
    // Whole sectors down, rounding toward the start of the disc; a part of a
    // sector left over needs one more sector at the end.
    const std::int32_t whole = offset_samples >= 0 ? offset_samples / kSamplesPerSector
                                                   : -((-offset_samples + kSamplesPerSector - 1) / kSamplesPerSector);
    const bool part = whole * kSamplesPerSector != offset_samples;
    const std::int32_t extra = part && track_end > track_first ? 1 : 0;
    return CopyStream{.track_first = track_first,
                      .track_end = track_end,
                      .disc_first = track_first + whole,
                      .disc_end = track_end + whole + extra,
                      .out_first = byte_of(track_first) + 4 * static_cast<std::int64_t>(offset_samples),
                      .out_end = byte_of(track_end) + 4 * static_cast<std::int64_t>(offset_samples)};
}

std::uint16_t pass_count(std::int32_t position, std::int32_t end, std::uint16_t sectors_per_read) {
    const std::int64_t left = static_cast<std::int64_t>(end) - position;
    if (left <= 0) {
        return 0;
    }
    return left < sectors_per_read ? static_cast<std::uint16_t>(left) : sectors_per_read;
}

void print_progress(const TrackCopy& copy, std::int32_t position) {
    const std::int64_t left = static_cast<std::int64_t>(copy.stream.track_end) - position;
    std::printf("%s track %d, sector %7ld, %7ld sectors left, Time left %-6s", copy.label,
                static_cast<int>(copy.settings.track), static_cast<long>(position), static_cast<long>(left),
                format_duration(static_cast<std::uint32_t>(left)));
}

void print_write_failure(const char* name) {
    std::printf("\nError: Could not write to '%s'.\nMaybe the harddrive is full?\n", name);
}

bool esc_pressed() {
    return key_waiting() && read_key() == KEY_ESC;
}

void count_first_reading(TrackCopy& copy, std::int32_t first, const std::uint8_t* bytes, std::uint32_t n) {
    const HeldBytes held = held_bytes(copy.stream, first, n);
    if (held.first < held.end && copy.figures.kept) {
        copy.figures.first_crc = crc32_update(copy.figures.first_crc, bytes + (held.first - byte_of(first)),
                                              static_cast<std::uint32_t>(held.end - held.first));
    }
}

bool write_disc_bytes(TrackCopy& copy, std::int32_t first, const std::uint8_t* bytes, std::uint32_t n) {
    const HeldBytes held = held_bytes(copy.stream, first, n);
    if (held.first >= held.end) {
        return true;
    }
    const std::uint8_t* from = bytes + (held.first - byte_of(first));
    const auto length = static_cast<std::uint32_t>(held.end - held.first);
    if (copy.figures.kept) {
        copy.figures.crc = crc32_update(copy.figures.crc, from, length);
        accuraterip_add(copy.figures.sums, static_cast<std::uint32_t>((held.first - copy.stream.out_first) / 4), from,
                        length);
    }
    if (!write_wave_data(copy.file, copy.header, from, length)) {
        print_write_failure(copy.name);
        return false;
    }
    return true;
}

SectorSums sector_sums(const TrackCopy& copy, std::int32_t sector, const std::uint8_t* bytes) {
    const HeldBytes held = held_bytes(copy.stream, sector, CDROM_RAW_SECTOR_BYTES);
    if (held.first >= held.end) {
        return SectorSums{0, {0, 0}};
    }
    const std::uint8_t* from = bytes + (held.first - byte_of(sector));
    const auto length = static_cast<std::uint32_t>(held.end - held.first);
    const auto word = static_cast<std::uint32_t>((held.first - copy.stream.out_first) / 4);
    return SectorSums{crc32_part(from, length), accuraterip_terms(copy.figures.sums, word, from, length)};
}

bool sector_counted(const TrackCopy& copy, std::int32_t sector) {
    const HeldBytes held = held_bytes(copy.stream, sector, CDROM_RAW_SECTOR_BYTES);
    const std::int64_t first = (held.first - copy.stream.out_first) / 4;
    const std::int64_t end = (held.end - copy.stream.out_first) / 4;
    return first >= copy.figures.sums.first_counted && end <= copy.figures.sums.end_counted;
}

bool replace_sector(TrackCopy& copy, std::int32_t sector, SectorSums& held, const std::uint8_t* new_bytes) {
    const HeldBytes part = held_bytes(copy.stream, sector, CDROM_RAW_SECTOR_BYTES);
    if (part.first >= part.end) {
        return true;
    }
    const SectorSums sums = sector_sums(copy, sector, new_bytes);
    const std::int64_t at = part.first - copy.stream.out_first;
    const auto length = static_cast<std::uint32_t>(part.end - part.first);
    copy.figures.crc =
        crc32_patch_parts(copy.figures.crc, static_cast<std::uint64_t>(copy.stream.out_end - copy.stream.out_first),
                          static_cast<std::uint64_t>(at), length, held.crc_part, sums.crc_part);
    accuraterip_swap_terms(copy.figures.sums, held.terms, sums.terms);
    held = sums;
    if (!rewrite_wave_data(copy.file, static_cast<std::uint64_t>(at), new_bytes + (part.first - byte_of(sector)),
                           length)) {
        print_write_failure(copy.name);
        return false;
    }
    return true;
}

CopyEnd copy_pass(TrackCopy& copy, Pass pass, SectorCheck* checks) {
    const std::int32_t shift = copy.stream.disc_first - copy.stream.track_first;
    for (std::int32_t next = copy.stream.disc_first;;) {
        if (esc_pressed()) {
            return CopyEnd::stopped;
        }
        const std::uint16_t count = pass_count(next, copy.stream.disc_end, copy.settings.sectors_per_read);
        if (count == 0) {
            return CopyEnd::finished;
        }
        // The sector behind the track that a part of a sector needs is read
        // without a line of its own.
        const bool shown = next - shift < copy.stream.track_end;
        if (shown) {
            print_progress(copy, next - shift);
        }
        std::uint32_t delivered = 0;
        if (!read_sectors(copy, next, count, delivered)) {
            return CopyEnd::failed;
        }
        if (shown) {
            std::printf("\r");
        }
        next += count;
        copy.position = next - shift < copy.stream.track_end ? next - shift : copy.stream.track_end;
        if (pass != Pass::first && !write_disc_bytes(copy, next - count, copy.buffer, delivered)) {
            return CopyEnd::failed;
        }
        if (pass == Pass::first) {
            count_first_reading(copy, next - count, copy.buffer, delivered);
        }
        if (pass != Pass::plain) {
            check_sectors(copy, pass, checks, next - count, count);
        }
    }
}
