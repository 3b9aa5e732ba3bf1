#include "audio/disc_log/disc_log.h"
#include "audio/identities/disc_identities.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

// The longest log read back for its checksum: 255 tracks of some 400 bytes.
constexpr std::uint32_t kLogBytesMax = 1u << 20;

// A field of the drive's INQUIRY without the spaces that pad it.
int trimmed(const char* field, int length) {
    while (length > 0 && (field[length - 1] == ' ' || field[length - 1] == '\0')) {
        --length;
    }
    return length;
}

bool put_head(std::FILE* out, const DiscLog& log, const LogRun& run) {
    bool written = std::fprintf(out, "%s\nDate %s\n", kProgramAndVersion, log.time.text) > 0;
    if (log.drive_known) {
        const DriveInquiry& d = log.drive;
        written =
            written && std::fprintf(out, "Drive %.*s %.*s %.*s (%s)\n", trimmed(d.vendor, sizeof d.vendor), d.vendor,
                                    trimmed(d.product, sizeof d.product), d.product,
                                    trimmed(d.revision, sizeof d.revision), d.revision, run.heading.drive_name) > 0;
    } else {
        written = written && std::fprintf(out, "Source %s\n", run.heading.drive_name) > 0;
    }
    written = written && std::fprintf(out, "Read offset %d\nOptions", static_cast<int>(run.settings.read_offset)) > 0;
    for (int i = 0; i < run.heading.option_count && written; ++i) {
        written = std::fprintf(out, " %s", run.heading.options[i]) > 0;
    }
    return written && std::fputs("\n\n", out) >= 0;
}

// A place in a track as mm:ss:ff, before its start with a minus.
bool put_position(std::FILE* out, std::int32_t sector) {
    const std::int32_t n = sector < 0 ? -sector : sector;
    return std::fprintf(out, " %s%02d:%02d:%02d", sector < 0 ? "-" : "", static_cast<int>(n / CD_SECTORS_PER_MINUTE),
                        static_cast<int>(n / CD_SECTORS_PER_SECOND % 60),
                        static_cast<int>(n % CD_SECTORS_PER_SECOND)) > 0;
}

// The CD-TEXT fields' names in the log, by CD_TEXT_*.
constexpr const char* kTextNames[CD_TEXT_FIELDS] = {"title",    "performer", "songwriter",
                                                    "composer", "arranger",  "message"};

// "INDENTCD-TEXT field: text" of each field the track (0: the disc) has.
bool put_texts(std::FILE* out, const char* indent, const DiscText& text, std::uint32_t track) {
    bool written = true;
    for (std::uint8_t field = 0; field < CD_TEXT_FIELDS && written; ++field) {
        if (text.text[track][field][0] != '\0') {
            written = std::fprintf(out, "%sCD-TEXT %s: %s\n", indent, kTextNames[field], text.text[track][field]) > 0;
        }
    }
    return written;
}

// How the pauses and index marks were found, and the disc's CD-TEXT.
bool put_marks_source(std::FILE* out, const DiscMarks& marks) {
    const char* how = marks.source == MarksSource::reads
                          ? "Pauses and index marks from the sub-channel of the copies' reads\n"
                      : marks.source == MarksSource::search
                          ? "Pauses and index marks searched for by the drive's position: the drive gave no "
                            "sub-channel with its reads\n"
                          : "Pauses and index marks: none, the drive tells no position\n";
    return std::fputs(how, out) >= 0 && put_texts(out, "", marks.text, 0) && std::fputs("\n", out) >= 0;
}

// A track's pause before its start (where it has one) and its index marks
// from its start, where they are known, and its CD-TEXT. The hidden track
// has none of its own.
bool put_track_marks(std::FILE* out, std::uint32_t track, const LogRun& run) {
    if (track == 0) {
        return true;
    }
    bool written = true;
    if (run.marks.source != MarksSource::none) {
        const TrackMarks& own = run.marks.tracks[track];
        const std::int32_t start = grab_extent(track, run.table, run.ends, run.disc).first_sector;
        if (own.pause_first < start) {
            written = std::fputs("  Pause", out) >= 0 && put_position(out, start - own.pause_first) &&
                      std::fputs("\n", out) >= 0;
        }
        for (std::uint32_t k = 0; k < own.index_count && k < kMaxIndexMarks && written; ++k) {
            written = std::fprintf(out, "  Index %02u", static_cast<unsigned>(k + 2)) > 0 &&
                      put_position(out, own.index_at[k] - start) && std::fputs("\n", out) >= 0;
        }
    }
    return written && put_texts(out, "  ", run.marks.text, track);
}

bool put_track(std::FILE* out, const LoggedTrack& track, const LogRun& run) {
    const TrackOutcome& o = track.outcome;
    const unsigned number = track.number;
    bool written =
        std::fprintf(out, "Track %u: Track%u.Wav, %u sectors\n", number, number, static_cast<unsigned>(o.sectors)) > 0;
    written = written && put_track_marks(out, number, run) &&
              std::fprintf(out, "  Copy CRC %08X\n", static_cast<unsigned>(o.copy_crc)) > 0;
    if (run.settings.verify) {
        written = written && std::fprintf(out, "  Test CRC %08X\n", static_cast<unsigned>(o.test_crc)) > 0;
    }
    // AccurateRip sums tracks from 1: a hidden track has none to compare.
    if (number != 0) {
        written = written && std::fprintf(out, "  AccurateRip v1 %08X, v2 %08X\n", static_cast<unsigned>(o.v1),
                                          static_cast<unsigned>(o.v2)) > 0;
    }
    if (o.judgement[0] != '\0') {
        written = written && std::fprintf(out, "  %s\n", o.judgement) > 0;
    }
    if (run.settings.verify) {
        written = written && std::fprintf(out, "  Re-read sectors: %u", static_cast<unsigned>(o.reread)) > 0;
        for (std::uint32_t i = 0; i < o.reread && i < kRereadsShown; ++i) {
            written = written && put_position(out, o.reread_at[i]);
        }
        written = written && std::fprintf(out, "\n  Unsettled sectors: %u\n", static_cast<unsigned>(o.unsettled)) > 0;
    }
    return written && std::fputs("\n", out) >= 0;
}

bool put_summary(std::FILE* out, const DiscLog& log, const LogRun& run) {
    bool written = std::fprintf(out, "Summary: %u tracks copied", static_cast<unsigned>(log.count)) > 0;
    if (run.settings.database != nullptr) {
        std::uint32_t accurate = 0;
        for (std::uint32_t i = 0; i < log.count; ++i) {
            accurate += log.tracks[i].outcome.accurate ? 1 : 0;
        }
        written = written && std::fprintf(out, ", %u accurately ripped", static_cast<unsigned>(accurate)) > 0;
    }
    return written && std::fputs("\n", out) >= 0;
}

// The last line: the SHA-256 of the bytes written so far, read back.
bool put_checksum(std::FILE* out, const char* name) {
    if (std::fflush(out) != 0) {
        return false;
    }
    void* bytes = nullptr;
    std::uint32_t length = 0;
    if (read_whole_file(name, kLogBytesMax, &bytes, &length) != NO_ERROR) {
        return false;
    }
    const Sha256Digest digest = sha256_digest(bytes, length);
    DosFreeMem(bytes);
    char hex[2 * SHA256_DIGEST_BYTES + 1];
    for (std::uint32_t i = 0; i < SHA256_DIGEST_BYTES; ++i) {
        std::snprintf(hex + 2 * i, 3, "%02x", static_cast<unsigned>(digest.bytes[i]));
    }
    return std::fprintf(out, "Log checksum SHA-256 %s\n", hex) > 0;
}

} // namespace

bool write_disc_log(const char* name, const DiscLog& log, const LogRun& run) {
    // 1. The file.
    std::FILE* out = open_output_file(name);
    if (out == nullptr) {
        print_open_failure(name);
        return false;
    }
    // 2. The head, the listing and the disc's identities.
    bool written = put_head(out, log, run);
    if (written) {
        list_contents(out, run.table, run.ends, run.disc);
        written = std::fputs("\n", out) >= 0;
    }
    if (written && print_disc_identities(out, run.table, run.disc)) {
        written = std::fputs("\n", out) >= 0;
    }
    // 3. How the marks were found, each copied track, the summary, the
    // checksum of all that.
    written = written && put_marks_source(out, run.marks);
    for (std::uint32_t i = 0; i < log.count && written; ++i) {
        written = put_track(out, log.tracks[i], run);
    }
    written = written && put_summary(out, log, run) && put_checksum(out, name);
    // A log cut short, or without its checksum, proves nothing.
    return close_text_file(out, name, written);
}
