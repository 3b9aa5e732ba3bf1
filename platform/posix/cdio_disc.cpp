#include "platform/posix/cdio_disc.h"

#include "platform/posix/device_node.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <strings.h>

#include <cstring>

namespace {

void ignore_cdio_message(cdio_log_level_t, const char*) {}

std::uint8_t control_byte(const CdIo_t* cdio, track_t track) {
    std::uint8_t control = 0;
    if (cdio_get_track_format(cdio, track) != TRACK_FORMAT_AUDIO) {
        control |= 0x40;
    }
    if (cdio_get_track_copy_permit(cdio, track) == CDIO_TRACK_FLAG_TRUE) {
        control |= 0x20;
    }
    if (cdio_get_track_preemphasis(cdio, track) == CDIO_TRACK_FLAG_TRUE) {
        control |= 0x10;
    }
    if (cdio_get_track_channels(cdio, track) == 4) {
        control |= 0x80;
    }
    return control;
}

APIRET read_layout(const CdIo_t* cdio, DiscLayout& layout) {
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
        layout.tracks[t] = TrackLayout{start, control_byte(cdio, track)};
    }
    layout.lead_out = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (layout.lead_out == CDIO_INVALID_LSN) {
        return ERROR_NOT_READY;
    }
    return NO_ERROR;
}

APIRET status_of(driver_return_code_t code, APIRET read_failure) {
    switch (code) {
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
        return read_failure;
    }
}

} // namespace

ImageFormat image_format_of(const char* path) {
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr || std::strchr(dot, '/') != nullptr) {
        return ImageFormat::none;
    }
    if (strcasecmp(dot, ".cue") == 0) {
        return ImageFormat::cue;
    }
    if (strcasecmp(dot, ".bin") == 0) {
        return ImageFormat::bin;
    }
    if (strcasecmp(dot, ".toc") == 0) {
        return ImageFormat::toc;
    }
    if (strcasecmp(dot, ".nrg") == 0) {
        return ImageFormat::nrg;
    }
    return ImageFormat::none;
}

void silence_cdio_log() {
    cdio_log_set_handler(ignore_cdio_message);
}

APIRET open_cdio_image(const char* path, ImageFormat format, OpenDrive& drive) {
    drive.cdio = format == ImageFormat::toc   ? cdio_open_cdrdao(path)
                 : format == ImageFormat::nrg ? cdio_open_nrg(path)
                                              : nullptr;
    if (drive.cdio == nullptr) {
        return ERROR_INVALID_DRIVE;
    }
    // A sheet that parses but describes no usable disc is no disc image.
    return read_layout(drive.cdio, drive.layout) == NO_ERROR ? NO_ERROR : ERROR_INVALID_DRIVE;
}

APIRET open_cdio_device(const char* path, OpenDrive& drive) {
    drive.cdio = cdio_open(path, DRIVER_DEVICE);
    if (drive.cdio == nullptr) {
        return ERROR_INVALID_DRIVE;
    }
    return read_layout(drive.cdio, drive.layout);
}

void close_cdio(OpenDrive& drive) {
    if (drive.cdio != nullptr) {
        cdio_destroy(drive.cdio);
        drive.cdio = nullptr;
    }
}

APIRET read_cdio_image_sectors(const OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                               std::uint32_t& delivered) {
    delivered = 0;
    const driver_return_code_t code = cdio_read_audio_sectors(drive.cdio, buffer, start, count);
    if (code != DRIVER_OP_SUCCESS) {
        return status_of(code, ERROR_READ_FAULT);
    }
    delivered = count * kRawSectorBytes;
    return NO_ERROR;
}

APIRET read_device_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                           std::uint32_t& delivered) {
    delivered = 0;
    // A drive that refuses a long command gets shorter ones from then on;
    // a single sector that fails is a read error.
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint32_t chunk = count - done < drive.device_chunk ? count - done : drive.device_chunk;
        const driver_return_code_t code = cdio_read_audio_sectors(drive.cdio, buffer + done * kRawSectorBytes,
                                                                  start + static_cast<std::int32_t>(done), chunk);
        if (code == DRIVER_OP_SUCCESS) {
            done += chunk;
            delivered = done * kRawSectorBytes;
        } else if (chunk > 1) {
            drive.device_chunk = chunk / 2;
        } else {
            return status_of(code, ERROR_CRC);
        }
    }
    return NO_ERROR;
}
