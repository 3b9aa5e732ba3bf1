// A read TOC file laid out as its disc: each track's pieces in order, a
// file's part as cdrdao takes it, the track starts after their pregaps.
#include "platform/posix/image/toc/toc_file.h"

#include "platform/posix/image/common/image_source.h"
#include "platform/posix/image/common/image_spans.h"
#include "platform/posix/image/sheet/sheet_text.h"

namespace {

constexpr std::int64_t kSectorBytes = CDROM_RAW_SECTOR_BYTES;
constexpr std::int64_t kSampleBytes = CD_BYTES_PER_SAMPLE;

// cdrdao's own rule: a name ending in ".wav" is a WAVE file, any other name
// raw data, for audio big-endian.
bool wave_name(const std::string& name) {
    return name.size() >= 4 && upper_case(name.substr(name.size() - 4)) == ".WAV";
}

APIRET refuse_piece(SheetRefusal& refusal, int line, APIRET status, const std::string& reason) {
    refuse(refusal, line, reason);
    return status;
}

// Sectors of a cooked data mode: built raw, but mode 0's, which fail to read.
void lay_data_blocks(const TocMode& mode, int fd, std::int64_t first, std::int64_t blocks, std::int32_t block_bytes,
                     OpenDrive& drive) {
    if (std::string(mode.name) == "MODE0") {
        pad_to_sector(drive.image->spans);
        lay_bytes(drive.image->spans, SpanKind::mode0, blocks * kSectorBytes);
        return;
    }
    lay_cooked_sectors(drive.image->spans, fd, first, blocks, mode.form, block_bytes);
}

// The cooked data mode a ZERO piece lays zeros of: its own where it names
// one (a fast TOC read puts a data track's pregap as ZERO MODE1 in the audio
// track before it), else the track's; nullptr for silence.
const TocMode* cooked_zero_mode(const TocTrack& track, const TocPiece& piece) {
    const TocMode* mode = piece.zero_mode != nullptr && !piece.zero_mode->audio ? piece.zero_mode : &track.mode;
    return mode->raw ? nullptr : mode;
}

// Zeros: silence in an audio or raw track, sectors of zero user data in a
// data mode stored cooked.
APIRET lay_zeros(const TocTrack& track, const TocPiece& piece, OpenDrive& drive, std::int64_t& track_bytes,
                 SheetRefusal& refusal) {
    const TocMode* mode = cooked_zero_mode(track, piece);
    if (mode == nullptr) {
        lay_bytes(drive.image->spans, SpanKind::silence, disc_bytes_in_file(piece.length, track.file_block_bytes));
        track_bytes += piece.length;
        return NO_ERROR;
    }
    if (piece.length % track.file_block_bytes != 0) {
        return refuse_piece(refusal, piece.line, ERROR_INVALID_DRIVE,
                            std::string("ZERO ") + mode->name + " that is no whole number of blocks");
    }
    // After audio of a part block, the data sectors start on the next one.
    track_bytes = (track_bytes + track.file_block_bytes - 1) / track.file_block_bytes * track.file_block_bytes;
    const std::int64_t blocks = piece.length / track.file_block_bytes;
    lay_data_blocks(*mode, -1, 0, blocks, static_cast<std::int32_t>(cooked_bytes(mode->form)), drive);
    track_bytes += piece.length;
    return NO_ERROR;
}

// Lays one piece of a track; `track_bytes` counts the track's bytes so far.
APIRET lay_piece(const TocTrack& track, const TocPiece& piece, const std::string& folder, bool exclusive,
                 OpenDrive& drive, std::int64_t& track_bytes, SheetRefusal& refusal) {
    if (piece.kind == PieceKind::zeros) {
        return lay_zeros(track, piece, drive, track_bytes, refusal);
    }
    if (piece.name == "-") {
        return refuse_piece(refusal, piece.line, ERROR_INVALID_DRIVE,
                            "FILE \"-\": korvex reads files, not standard input");
    }
    // 1. The file, as cdrdao takes it: a WAVE file by its name, else raw.
    int fd = -1;
    ImageSource source{};
    std::string why;
    APIRET status = open_image_file(piece.name[0] == '/' ? piece.name : folder + piece.name, exclusive, drive, fd, why);
    if (status == NO_ERROR) {
        status = examine_image_file(fd, source, why);
    }
    const bool wave = track.mode.audio && wave_name(piece.name);
    if (status == NO_ERROR && wave && (source.content != AudioContent::wave || piece.offset != 0)) {
        status = ERROR_BAD_FORMAT;
        why = piece.offset != 0 ? "is a WAVE file read from an #offset" : "is no WAVE file";
    }
    if (status != NO_ERROR) {
        return refuse_piece(refusal, piece.line, status, file_refusal(piece.name, why, "the TOC file"));
    }
    if (!wave) {
        source = ImageSource{fd, AudioContent::raw, track.mode.audio, 0, image_file_bytes(fd), -1};
    }
    // 2. The part of it the piece takes.
    const std::int64_t first = source.data_offset + piece.offset + piece.start;
    const std::int64_t left = source.data_offset + source.data_bytes - first;
    std::int64_t length = piece.length < 0 ? left : piece.length;
    if (track.mode.audio) {
        length -= length % kSampleBytes;
    }
    if (left < 0 || length > left) {
        return refuse_piece(refusal, piece.line, ERROR_INVALID_DRIVE,
                            "\"" + piece.name + "\" holds less than the TOC file takes from it");
    }
    if (track.mode.raw) {
        if (track_bytes % track.file_block_bytes != 0 && track.file_block_bytes != kSectorBytes) {
            return refuse_piece(refusal, piece.line, ERROR_INVALID_DRIVE,
                                "data with sub-channel that does not start on a block");
        }
        lay_file_bytes(drive.image->spans, fd, first, disc_bytes_in_file(length, track.file_block_bytes),
                       track.mode.audio && (source.big_endian != piece.swap), track.file_block_bytes);
    } else {
        // Cooked sectors are built whole: each piece is whole blocks but
        // the track's last, whose part block the track's own check refuses.
        if (track_bytes % track.file_block_bytes != 0) {
            return refuse_piece(refusal, piece.line, ERROR_INVALID_DRIVE, "data that does not start on a block");
        }
        lay_data_blocks(track.mode, fd, first, length / track.file_block_bytes, track.file_block_bytes, drive);
    }
    track_bytes += length;
    return NO_ERROR;
}

// The track's pause (the blocks before its START, PREGAP's silence or its
// data) and its INDEX marks as disc sectors; an INDEX at or after the
// track's end is refused, as cdrdao refuses it.
bool mark_toc_track(const TocTrack& track, std::int64_t begin, std::int64_t pregap, std::int64_t blocks,
                    TrackMarkup& marks, SheetRefusal& refusal) {
    marks.pause_start = pregap > 0 ? static_cast<std::int32_t>(begin) : -1;
    for (const TocIndex& index : track.indexes) {
        const std::int64_t after_start = index.bytes / track.file_block_bytes;
        if (pregap + after_start >= blocks) {
            return refuse(refusal, index.line, "INDEX at or after the end of its track");
        }
        marks.index_starts.push_back(static_cast<std::int32_t>(begin + pregap + after_start));
    }
    return true;
}

} // namespace

APIRET lay_out_toc(const std::vector<TocTrack>& tracks, const std::string& folder, bool exclusive, OpenDrive& drive,
                   SheetRefusal& refusal) {
    DiscLayout layout{};
    layout.first_track = 1;
    layout.last_track = static_cast<std::uint8_t>(tracks.size());
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const TocTrack& track = tracks[t];
        const std::int64_t begin = spans_end(drive.image->spans) / kSectorBytes;
        std::int64_t track_bytes = 0;
        for (const TocPiece& piece : track.pieces) {
            const APIRET status = lay_piece(track, piece, folder, exclusive, drive, track_bytes, refusal);
            if (status != NO_ERROR) {
                return status;
            }
            // Checked after every piece, so that the counts, each within a
            // disc, cannot add up past what the arithmetic holds.
            const std::int64_t blocks = (track_bytes + track.file_block_bytes - 1) / track.file_block_bytes;
            if (begin + blocks > CD_LONGEST_DISC_SECTORS) {
                refuse(refusal, piece.line, "the disc grows longer than a disc can be");
                return ERROR_INVALID_DRIVE;
            }
        }
        if (track_bytes == 0) {
            refuse(refusal, track.line, "TRACK with no data");
            return ERROR_INVALID_DRIVE;
        }
        // The last part block is padded with zeros, for audio; data is whole blocks.
        if (!track.mode.audio && track_bytes % track.file_block_bytes != 0) {
            refuse(refusal, track.line, "a data track that is no whole number of blocks");
            return ERROR_INVALID_DRIVE;
        }
        const std::int64_t blocks = (track_bytes + track.file_block_bytes - 1) / track.file_block_bytes;
        pad_to_sector(drive.image->spans);
        const std::int64_t pregap = track.start_bytes < 0 ? 0 : track.start_bytes / track.file_block_bytes;
        if (pregap >= blocks) {
            refuse(refusal, track.line, "START at or after the end of its track");
            return ERROR_INVALID_DRIVE;
        }
        layout.tracks[t + 1] = TrackLayout{static_cast<std::int32_t>(begin + pregap), track.control, 1};
        drive.codes.isrc[t + 1] = track.isrc;
        if (!mark_toc_track(track, begin, pregap, blocks, drive.markup.tracks[t + 1], refusal)) {
            return ERROR_INVALID_DRIVE;
        }
        for (int field = 0; field < CD_TEXT_FIELDS; ++field) {
            drive.markup.text[t + 1][field] = track.text[field];
        }
        if (spans_end(drive.image->spans) / kSectorBytes > CD_LONGEST_DISC_SECTORS) {
            refuse(refusal, track.line, "the disc grows longer than a disc can be");
            return ERROR_INVALID_DRIVE;
        }
    }
    layout.lead_out = static_cast<std::int32_t>(spans_end(drive.image->spans) / kSectorBytes);
    layout.sessions = 1;
    layout.session_lead_out[1] = layout.lead_out;
    if (!settle_disc_layout(layout, drive, refusal.reason)) {
        return ERROR_INVALID_DRIVE;
    }
    settle_sheet_marks(drive);
    return NO_ERROR;
}

APIRET open_toc_file(const std::string& toc_path, bool exclusive, OpenDrive& drive, SheetRefusal& refusal) {
    std::string text;
    std::vector<TocTrack> tracks;
    if (!read_sheet_text(drive, text, refusal) ||
        !parse_toc(text, tracks, drive.codes.catalog, drive.markup.text[0], refusal)) {
        return ERROR_INVALID_DRIVE;
    }
    return lay_out_toc(tracks, folder_of(toc_path), exclusive, drive, refusal);
}
