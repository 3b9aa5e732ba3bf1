// DosDevIOCtl: decodes each CD-ROM request from its packet bytes, as the
// driver would, and answers it from the open drive.
#include "platform/posix/drive_dispatch.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// What the last failed read of any drive adds to its status.
std::string read_failure;

struct Request {
    const std::uint8_t* parm;
    std::uint32_t parm_length; // what the driver may read of it
    std::uint8_t* data;
    std::uint32_t data_max;
};

std::uint32_t binary_msf(std::int32_t sector) {
    const CdMsf msf = msf_of_sector(sector);
    return (msf.minute & 0xFF) << 16 | msf.second << 8 | msf.frame;
}

APIRET get_driver(const Request& request, std::uint32_t& data_length) {
    if (request.data == nullptr || request.data_max < CDROM_SIGNATURE_LENGTH) {
        return ERROR_INVALID_PARAMETER;
    }
    std::memcpy(request.data, CDROM_DEFAULT_SIGNATURE, CDROM_SIGNATURE_LENGTH);
    data_length = CDROM_SIGNATURE_LENGTH;
    return NO_ERROR;
}

APIRET get_audio_disk(const OpenDrive& drive, const Request& request, std::uint32_t& data_length) {
    if (request.data == nullptr || request.data_max < CDROM_DISC_INFO_LENGTH) {
        return ERROR_INVALID_PARAMETER;
    }
    request.data[0] = drive.layout.first_track;
    request.data[1] = drive.layout.last_track;
    store_le32(request.data + CDROM_DISC_LEAD_OUT_AT, binary_msf(drive.layout.lead_out));
    data_length = CDROM_DISC_INFO_LENGTH;
    return NO_ERROR;
}

// The track a track request names, when it lies between the disc's first
// and last track and the answer, `answer_length` bytes, fits the data
// packet; else 0.
std::uint8_t requested_number(const OpenDrive& drive, const Request& request, std::uint32_t answer_length) {
    if (request.parm_length < CDROM_TRACK_NUMBER_AT + 1 || request.data == nullptr ||
        request.data_max < answer_length) {
        return 0;
    }
    const std::uint8_t track = request.parm[CDROM_TRACK_NUMBER_AT];
    return track >= drive.layout.first_track && track <= drive.layout.last_track ? track : 0;
}

// The same, when the disc has a track of that number.
std::uint8_t requested_track(const OpenDrive& drive, const Request& request, std::uint32_t answer_length) {
    const std::uint8_t track = requested_number(drive, request, answer_length);
    return drive.layout.tracks[track].skipped ? 0 : track;
}

APIRET get_audio_track(const OpenDrive& drive, const Request& request, std::uint32_t& data_length) {
    const std::uint8_t track = requested_number(drive, request, CDROM_TRACK_ENTRY_LENGTH);
    if (track == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    if (drive.layout.tracks[track].skipped) {
        return CDROM_NO_SUCH_TRACK;
    }
    store_le32(request.data, binary_msf(drive.layout.tracks[track].start));
    request.data[CDROM_TRACK_CONTROL_AT] = drive.layout.tracks[track].control;
    data_length = CDROM_TRACK_ENTRY_LENGTH;
    return NO_ERROR;
}

APIRET get_session_end(const OpenDrive& drive, const Request& request, std::uint32_t& data_length) {
    const std::uint8_t track = requested_track(drive, request, CDROM_ADDRESS_LENGTH);
    if (track == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::uint8_t session = drive.layout.tracks[track].session;
    if (session < 1 || session > drive.layout.sessions) {
        return ERROR_BAD_COMMAND;
    }
    store_le32(request.data, binary_msf(drive.layout.session_lead_out[session]));
    data_length = CDROM_ADDRESS_LENGTH;
    return NO_ERROR;
}

// A code as its answer: 1 and its characters, or 0 and zeros where there is none.
void store_code(std::uint8_t* answer, const std::string& code, std::uint32_t characters) {
    std::memset(answer, 0, 1 + characters);
    if (code.size() == characters) {
        answer[0] = 1;
        std::memcpy(answer + 1, code.data(), characters);
    }
}

APIRET get_catalog(OpenDrive& drive, const Request& request, std::uint32_t& data_length) {
    if (request.data == nullptr || request.data_max < CDROM_CATALOG_LENGTH) {
        return ERROR_INVALID_PARAMETER;
    }
    store_code(request.data, disc_catalog(drive), CDROM_CATALOG_DIGITS);
    data_length = CDROM_CATALOG_LENGTH;
    return NO_ERROR;
}

APIRET get_track_isrc(OpenDrive& drive, const Request& request, std::uint32_t& data_length) {
    const std::uint8_t track = requested_track(drive, request, CDROM_ISRC_LENGTH);
    if (track == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    store_code(request.data, track_isrc(drive, track), CDROM_ISRC_CHARACTERS);
    data_length = CDROM_ISRC_LENGTH;
    return NO_ERROR;
}

APIRET get_read_caps(OpenDrive& drive, const Request& request, std::uint32_t& data_length) {
    if (request.data == nullptr || request.data_max < CDROM_READ_CAPS_LENGTH) {
        return ERROR_INVALID_PARAMETER;
    }
    const ReadTrust trust = read_trust(drive);
    store_le32(request.data + CDROM_READ_CAPS_CACHE_AT, trust.cache_bytes);
    request.data[CDROM_READ_CAPS_FLAGS_AT] = trust.flags;
    request.data[CDROM_READ_CAPS_FLAGS_AT + 1] = 0;
    data_length = CDROM_READ_CAPS_LENGTH;
    return NO_ERROR;
}

APIRET get_inquiry(OpenDrive& drive, const Request& request, std::uint32_t& data_length) {
    if (request.data == nullptr || request.data_max < CDROM_INQUIRY_LENGTH) {
        return ERROR_INVALID_PARAMETER;
    }
    if (!drive_inquiry(drive, request.data)) {
        return ERROR_BAD_COMMAND;
    }
    data_length = CDROM_INQUIRY_LENGTH;
    return NO_ERROR;
}

// What a read request asks for behind the sectors: C2 flags, positions.
struct ReadShape {
    bool c2;
    bool subq;
};

// Reads whole or fails; never writes past the data length it was given. A
// flag byte for each sector follows the sectors where `c2` is asked, and a
// SectorPosition for each follows those where `subq` is.
APIRET read_long(OpenDrive& drive, const Request& request, ReadShape shape, std::uint32_t& data_length) {
    data_length = 0;
    if (request.parm_length < CDROM_READ_PARM_LENGTH || request.parm[CDROM_READ_ADDRESSING_MODE_AT] != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::uint32_t count = load_le16(request.parm + CDROM_READ_SECTOR_COUNT_AT);
    const auto start = static_cast<std::int32_t>(load_le32(request.parm + CDROM_READ_START_SECTOR_AT));

    // Only a drive that says it gives C2 pointers, and has not refused them,
    // is asked for them.
    if (shape.c2 && (read_trust(drive).flags & READ_CAPS_C2_POINTERS) == 0) {
        return ERROR_BAD_COMMAND;
    }
    if (count == 0) {
        return NO_ERROR;
    }
    const std::uint32_t sector_bytes =
        CDROM_RAW_SECTOR_BYTES + (shape.c2 ? 1 : 0) + (shape.subq ? CDROM_POSITION_LENGTH : 0);
    if (request.data == nullptr || static_cast<std::uint64_t>(count) * sector_bytes > request.data_max) {
        return ERROR_INVALID_PARAMETER;
    }
    if (!readable_range(drive, start, count)) {
        return ERROR_SECTOR_NOT_FOUND;
    }
    drive.read_failure.clear();
    std::uint8_t* flags = request.data + count * CDROM_RAW_SECTOR_BYTES;
    std::uint8_t* positions = flags + (shape.c2 ? count : 0);
    APIRET status = NO_ERROR;
    if (shape.subq) {
        status = read_raw_sectors_subq(drive, start, count, request.data, shape.c2 ? flags : nullptr, positions,
                                       data_length);
    } else if (shape.c2) {
        status = read_raw_sectors_c2(drive, start, count, request.data, flags, data_length);
    } else {
        status = read_raw_sectors(drive, start, count, request.data, data_length);
    }
    read_failure = status == NO_ERROR ? "" : drive.read_failure;
    if (status == NO_ERROR) {
        data_length += count * (sector_bytes - CDROM_RAW_SECTOR_BYTES); // and the flags and positions
    }
    return status;
}

APIRET get_position(OpenDrive& drive, const Request& request, std::uint32_t& data_length) {
    if (request.data == nullptr || request.data_max < CDROM_POSITION_LENGTH) {
        return ERROR_INVALID_PARAMETER;
    }
    const APIRET status = current_position(drive, request.data);
    data_length = status == NO_ERROR ? CDROM_POSITION_LENGTH : 0;
    return status;
}

APIRET get_text(OpenDrive& drive, const Request& request, std::uint32_t& data_length) {
    if (request.parm_length < CDROM_TEXT_PARM_LENGTH || request.data == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::uint8_t track = request.parm[CDROM_TEXT_TRACK_AT];
    const std::uint8_t field = request.parm[CDROM_TEXT_FIELD_AT];
    if (track > kMaxTracks || field >= CD_TEXT_FIELDS) {
        return ERROR_INVALID_PARAMETER;
    }
    std::string text;
    const APIRET status = disc_text(drive, track, field, text);
    if (status != NO_ERROR) {
        return status;
    }
    // The answer ends where the data packet does, on a whole character.
    std::size_t length = std::min<std::size_t>({text.size(), request.data_max, CDROM_TEXT_MAX});
    while (length < text.size() && length > 0 && (static_cast<std::uint8_t>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::memcpy(request.data, text.data(), length);
    data_length = static_cast<std::uint32_t>(length);
    return NO_ERROR;
}

} // namespace

APIRET DosDevIOCtl(HFILE handle, std::uint32_t category, std::uint32_t function, void* parm,
                   std::uint32_t parm_length_max, std::uint32_t* parm_length, void* data, std::uint32_t data_length_max,
                   std::uint32_t* data_length) {
    OpenDrive* drive = drive_for_handle(handle);
    if (drive == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    std::uint32_t ignored_length = 0;
    std::uint32_t& answer_length = data_length != nullptr ? *data_length : ignored_length;
    const std::uint32_t parm_in = parm_length != nullptr ? *parm_length : 0;
    const Request request{static_cast<const std::uint8_t*>(parm), parm_in < parm_length_max ? parm_in : parm_length_max,
                          static_cast<std::uint8_t*>(data), data != nullptr ? data_length_max : 0};
    answer_length = 0;

    if (category != IOCTL_CDROMDISK && category != IOCTL_CDROMAUDIO) {
        return ERROR_INVALID_CATEGORY;
    }
    // Every request is headed by the driver's signature.
    if (request.parm == nullptr || request.parm_length < CDROM_SIGNATURE_LENGTH) {
        return ERROR_INVALID_PARAMETER;
    }
    if (std::memcmp(request.parm, CDROM_DEFAULT_SIGNATURE, CDROM_SIGNATURE_LENGTH) != 0) {
        return ERROR_BAD_COMMAND;
    }
    switch (category << 8 | function) {
    case IOCTL_CDROMDISK << 8 | CDROMDISK_GETDRIVER:
        return get_driver(request, answer_length);
    case IOCTL_CDROMDISK << 8 | CDROMDISK_RESETDRIVE:
        return NO_ERROR; // reset: the drive is ready
    case IOCTL_CDROMDISK << 8 | CDROMDISK_READLONG:
        return read_long(*drive, request, ReadShape{false, false}, answer_length);
    case IOCTL_CDROMDISK << 8 | CDROMDISK_READLONG_C2:
        return read_long(*drive, request, ReadShape{true, false}, answer_length);
    case IOCTL_CDROMDISK << 8 | CDROMDISK_READLONG_SUBQ:
        return read_long(*drive, request, ReadShape{false, true}, answer_length);
    case IOCTL_CDROMDISK << 8 | CDROMDISK_READLONG_C2_SUBQ:
        return read_long(*drive, request, ReadShape{true, true}, answer_length);
    case IOCTL_CDROMDISK << 8 | CDROMDISK_GETREADCAPS:
        return get_read_caps(*drive, request, answer_length);
    case IOCTL_CDROMDISK << 8 | CDROMDISK_GETINQUIRY:
        return get_inquiry(*drive, request, answer_length);
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETAUDIODISK:
        return get_audio_disk(*drive, request, answer_length);
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETAUDIOTRACK:
        return get_audio_track(*drive, request, answer_length);
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETSESSIONEND:
        return get_session_end(*drive, request, answer_length);
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETCATALOG:
        return get_catalog(*drive, request, answer_length);
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETTRACKISRC:
        return get_track_isrc(*drive, request, answer_length);
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETPOSITION:
        return get_position(*drive, request, answer_length);
    case IOCTL_CDROMAUDIO << 8 | CDROMAUDIO_GETTEXT:
        return get_text(*drive, request, answer_length);
    default:
        return ERROR_BAD_COMMAND;
    }
}

const char* read_failure_reason() {
    return read_failure.c_str();
}
