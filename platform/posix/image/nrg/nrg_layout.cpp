// The disc a Nero image describes: its tracks and sessions, index marks and
// CD-TEXT from the chunks, its sectors as spans of the image file.
#include "platform/posix/image/nrg/nrg_image.h"

#include "platform/disc_arithmetic.h"
#include "platform/posix/image/common/image_spans.h"
#include "platform/posix/model/cd_text_packs.h"

namespace {

// The table of contents: tracks numbered one after the other, each
// session's lead-out from its cue points or, in a track-at-once image,
// the end of its last track.
bool lay_out_tracks(const NrgImage& image, DiscLayout& layout, std::string& reason) {
    layout.first_track = image.tracks.front().number;
    layout.last_track = image.tracks.back().number;
    layout.sessions = image.tracks.back().session;
    for (std::size_t i = 0; i < image.tracks.size(); ++i) {
        const NrgTrack& track = image.tracks[i];
        if (track.number != layout.first_track + i) {
            reason = "has track " + std::to_string(track.number) + " where track " +
                     std::to_string(layout.first_track + i) + " belongs";
            return false;
        }
        layout.tracks[track.number] = TrackLayout{track.start, track.control, track.session};
        // Its end lies on a disc, as reading the chunks made sure.
        const auto end =
            static_cast<std::int32_t>(track.first_sector + (track.file_end - track.file_start) / track.sector_bytes);
        const bool told = image.dao && track.session <= image.session_lead_out.size();
        layout.session_lead_out[track.session] = told ? image.session_lead_out[track.session - 1u] : end;
    }
    layout.lead_out = layout.session_lead_out[layout.sessions];
    return true;
}

// Each track's sectors from its first in the file to the next track's (or
// its session's lead-out), every one of them, and after the track before
// it in the file; the first track's stored pregap, before sector 0, is no
// sector to read. A track-at-once pregap in no file is silence, the gap
// between two sessions no sector.
bool lay_out_sectors(const NrgImage& image, const DiscLayout& layout, int fd, std::vector<ImageSpan>& spans,
                     std::string& reason) {
    for (std::size_t i = 0; i < image.tracks.size(); ++i) {
        const NrgTrack& track = image.tracks[i];
        const bool last_of_session = i + 1 == image.tracks.size() || image.tracks[i + 1].session != track.session;
        const std::int32_t end =
            last_of_session ? layout.session_lead_out[track.session] : image.tracks[i + 1].first_sector;
        const std::int64_t stored = (track.file_end - track.file_start) / track.sector_bytes;
        const std::int32_t at = static_cast<std::int32_t>(spans_end(spans) / CDROM_RAW_SECTOR_BYTES);
        const bool new_session = i > 0 && image.tracks[i - 1].session != track.session;
        if (track.first_sector > at) {
            lay_bytes(spans, new_session ? SpanKind::no_sector : SpanKind::silence,
                      std::int64_t{track.first_sector - at} * CDROM_RAW_SECTOR_BYTES);
        }
        const std::int32_t skip = track.first_sector < at ? at - track.first_sector : 0;
        const std::int64_t sectors = std::int64_t{end} - track.first_sector - skip;
        if (sectors <= 0 || stored != std::int64_t{end} - track.first_sector) {
            reason = "holds " + std::to_string(stored) + " sectors of track " + std::to_string(track.number) +
                     ", not the " + std::to_string(std::int64_t{end} - track.first_sector) + " the disc gives it";
            return false;
        }
        if (i > 0 && track.file_start < image.tracks[i - 1].file_end) {
            reason = "has track " + std::to_string(track.number) + " from byte " + std::to_string(track.file_start) +
                     " of the file, before track " + std::to_string(image.tracks[i - 1].number) + " ends at byte " +
                     std::to_string(image.tracks[i - 1].file_end);
            return false;
        }
        const std::int64_t from = track.file_start + std::int64_t{skip} * track.sector_bytes;
        if (track.sector_bytes == CDROM_RAW_SECTOR_BYTES || track.sector_bytes == CD_RAW_SUBCHANNEL_SECTOR_BYTES) {
            lay_file_bytes(spans, fd, from, sectors * CDROM_RAW_SECTOR_BYTES, false,
                           static_cast<std::int32_t>(track.sector_bytes));
        } else if (track.sector_bytes == CD_MODE1_DATA_BYTES || track.sector_bytes == CD_MODE2_DATA_BYTES) {
            // Nero keeps a data track cooked as the user data of mode 1 or of
            // mode 2 form 1, as its mode says (2048 bytes), or as the
            // sub-header and all after it of mode 2 (2336).
            const bool form1 = track.mode == kNeroMode2Form1;
            const CookedForm form = track.sector_bytes == CD_MODE2_DATA_BYTES ? CookedForm::mode2_stored
                                    : form1                                   ? CookedForm::mode2_form1
                                                                              : CookedForm::mode1;
            lay_cooked_sectors(spans, fd, from, sectors, form, static_cast<std::int32_t>(track.sector_bytes));
        } else {
            reason = "has track " + std::to_string(track.number) + " of " + std::to_string(track.sector_bytes) +
                     " bytes a sector, which no CD sector is stored in";
            return false;
        }
    }
    return true;
}

} // namespace

APIRET open_nrg_image(OpenDrive& drive, std::string& reason) {
    NrgImage image{};
    if (!read_nrg_chunks(drive.hold_fd, image, reason)) {
        return ERROR_INVALID_DRIVE;
    }
    DiscLayout layout{};
    if (!lay_out_tracks(image, layout, reason) || !settle_disc_layout(layout, drive, reason) ||
        !lay_out_sectors(image, drive.layout, drive.hold_fd, drive.image->spans, reason)) {
        return ERROR_INVALID_DRIVE;
    }
    drive.codes.catalog = image.catalog;
    for (int t = 0; t <= kMaxTracks; ++t) {
        drive.codes.isrc[t] = image.isrc[t];
    }
    // Its index marks and CD-TEXT, which tell nothing of the audio: what
    // does not fit is read over.
    settle_given_marks(image.marks, drive);
    decode_cd_text_packs(image.text_packs.data(), image.text_packs.size() / CD_TEXT_PACK_BYTES, false,
                         drive.markup.text);
    return NO_ERROR;
}
