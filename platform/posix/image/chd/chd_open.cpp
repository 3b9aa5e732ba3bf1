// Opening a CHD: its header, map and tracks read and checked, then its
// tracks laid out as a disc: each track's pregap (silence unless stored),
// which is its pause, its frames, and its postgap. A track's frames in the
// file are padded to a multiple of four, which are no sectors of the disc.
#include "platform/posix/image/chd/chd_file.h"
#include "platform/posix/image/chd/chd_image.h"
#include "platform/posix/image/common/image_spans.h"

#include <sys/stat.h>

#include <memory>

namespace {

// How a data track stored cooked keeps its sectors: chdman's MODE2 and
// MODE2_FORM_MIX keep the sub-header and all after it, as a sheet's
// MODE2/2336 does, and those bytes are the raw sector's.
CookedForm cooked_form_of(ChdTrackType type) {
    switch (type) {
    case ChdTrackType::mode2_form1:
        return CookedForm::mode2_form1;
    case ChdTrackType::mode2_form2:
        return CookedForm::mode2_form2;
    case ChdTrackType::mode2_formless:
        return CookedForm::mode2_stored;
    default:
        return CookedForm::mode1;
    }
}

APIRET lay_tracks(const ChdImage& image, OpenDrive& drive, std::string& reason) {
    DiscLayout layout{};
    layout.first_track = 1;
    std::int64_t frame = 0; // the next track's first frame in the file
    for (const ChdTrack& track : image.tracks) {
        if (track.number > kMaxTracks) {
            reason = "more than 99 tracks in the CHD";
            return ERROR_INVALID_DRIVE;
        }
        // 1. The pregap: silence when it is not stored.
        if (!track.pregap_stored) {
            lay_bytes(drive.image->spans, SpanKind::silence, std::int64_t{track.pregap} * kChdSectorBytes);
        }
        const std::int64_t first = spans_end(drive.image->spans) / kChdSectorBytes;
        const std::int32_t stored_pregap = track.pregap_stored ? track.pregap : 0;
        // 2. The frames, inside the hunks. Audio is stored big-endian; data
        //    stored without its raw parts is built raw as it is read.
        if (static_cast<std::uint64_t>(frame + track.frames) * kChdFrameBytes > image.header.logical_bytes) {
            reason = "track " + std::to_string(track.number) + " ends past the CHD's data";
            return ERROR_INVALID_DRIVE;
        }
        const std::int64_t bytes = std::int64_t{track.frames} * kChdSectorBytes;
        if (track.type == ChdTrackType::audio || track.type == ChdTrackType::raw) {
            lay_chd_frames(drive.image->spans, frame * kChdFrameBytes, bytes, track.type == ChdTrackType::audio);
        } else {
            lay_chd_cooked_frames(drive.image->spans, frame * kChdFrameBytes, track.frames, cooked_form_of(track.type));
        }
        // 3. The postgap, and the padding skipped.
        lay_bytes(drive.image->spans, SpanKind::silence, std::int64_t{track.postgap} * kChdSectorBytes);
        frame += (track.frames + kChdTrackPadding - 1) / kChdTrackPadding * kChdTrackPadding;
        // A CHD keeps no copy flags: only whether a track holds data.
        const auto number = static_cast<std::size_t>(track.number);
        layout.tracks[number] =
            TrackLayout{static_cast<std::int32_t>(first + stored_pregap),
                        track.type == ChdTrackType::audio ? std::uint8_t{0} : TRACK_CONTROL_DATA, 1};
        layout.last_track = static_cast<std::uint8_t>(track.number);
        // 4. The pregap, laid as stored or as silence, is the track's pause.
        if (track.pregap > 0) {
            drive.markup.tracks[number].pause_start = layout.tracks[number].start - track.pregap;
        }
    }
    layout.lead_out = static_cast<std::int32_t>(spans_end(drive.image->spans) / kChdSectorBytes);
    layout.sessions = 1;
    layout.session_lead_out[1] = layout.lead_out;
    return settle_disc_layout(layout, drive, reason) ? NO_ERROR : ERROR_INVALID_DRIVE;
}

} // namespace

APIRET open_chd_image(OpenDrive& drive, std::string& reason) {
    struct stat info;
    if (fstat(drive.hold_fd, &info) != 0) {
        reason = "cannot tell the CHD's size";
        return ERROR_INVALID_DRIVE;
    }
    auto image = std::make_shared<ChdImage>();
    image->fd = drive.hold_fd;
    image->file_bytes = info.st_size;
    if (!read_chd_header(image->fd, image->file_bytes, image->header, reason) ||
        !read_chd_map(image->fd, image->file_bytes, image->header, image->hunks, reason) ||
        !read_chd_tracks(image->fd, image->file_bytes, image->header.meta_offset, image->tracks, reason)) {
        return ERROR_INVALID_DRIVE;
    }
    drive.image->chd = image;
    return lay_tracks(*image, drive, reason);
}
