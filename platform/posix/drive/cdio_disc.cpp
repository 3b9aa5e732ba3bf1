#include "platform/posix/drive/cdio_disc.h"
#include "platform/posix/drive/cd_device.h"
#include "platform/posix/drive/cd_drive.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

namespace {

void ignore_cdio_message(cdio_log_level_t, const char*) {}

std::uint8_t control_byte(const CdIo_t* cdio, track_t track) {
    std::uint8_t control = 0;
    if (cdio_get_track_format(cdio, track) != TRACK_FORMAT_AUDIO) {
        control |= TRACK_CONTROL_DATA;
    }
    if (cdio_get_track_copy_permit(cdio, track) == CDIO_TRACK_FLAG_TRUE) {
        control |= TRACK_CONTROL_COPY_PERMITTED;
    }
    if (cdio_get_track_preemphasis(cdio, track) == CDIO_TRACK_FLAG_TRUE) {
        control |= TRACK_CONTROL_PRE_EMPHASIS;
    }
    if (cdio_get_track_channels(cdio, track) == 4) {
        control |= TRACK_CONTROL_FOUR_CHANNEL;
    }
    return control;
}

} // namespace

APIRET read_cdio_layout(const _CdIo* cdio, DiscLayout& layout) {
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 || first + count - 1 > kMaxTracks) {
        return ERROR_NOT_READY;
    }
    layout.first_track = first;
    layout.last_track = static_cast<std::uint8_t>(first + count - 1);
    for (int t = layout.first_track; t <= layout.last_track; ++t) {
        const auto track = static_cast<track_t>(t);
        const lsn_t start = cdio_get_track_lsn(cdio, track);
        if (start == CDIO_INVALID_LSN) {
            return ERROR_NOT_READY;
        }
        layout.tracks[t] = TrackLayout{start, control_byte(cdio, track), 1};
    }
    layout.lead_out = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (layout.lead_out == CDIO_INVALID_LSN) {
        return ERROR_NOT_READY;
    }
    layout.sessions = 1;
    layout.session_lead_out[1] = layout.lead_out;
    return NO_ERROR;
}

APIRET status_of_cdio(int code, APIRET failure) {
    switch (static_cast<driver_return_code_t>(code)) {
    case DRIVER_OP_SUCCESS:
        return NO_ERROR;
    case DRIVER_OP_BAD_PARAMETER:
    case DRIVER_OP_BAD_POINTER:
        return ERROR_INVALID_PARAMETER;
    case DRIVER_OP_NOT_PERMITTED:
        return ERROR_ACCESS_DENIED;
    case DRIVER_OP_UNSUPPORTED:
    case DRIVER_OP_NO_DRIVER:
        return ERROR_BAD_COMMAND;
    case DRIVER_OP_UNINIT:
        return ERROR_NOT_READY;
    default:
        return failure;
    }
}

void silence_cdio_log() {
    cdio_log_set_handler(ignore_cdio_message);
}

void close_cdio(OpenDrive& drive) {
    if (drive.device != nullptr && drive.device->cdio != nullptr) {
        cdio_destroy(drive.device->cdio);
        drive.device->cdio = nullptr;
    }
}
