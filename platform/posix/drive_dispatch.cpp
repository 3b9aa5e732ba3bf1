// The one read of raw sectors, with or without C2 error pointers, what may
// be read and trusted, what the disc tells of itself, and whether a name is
// a file of an open image, handed to the room of the drive's kind.
#include "platform/posix/drive_dispatch.h"

#include "platform/posix/drive/cd_drive.h"
#include "platform/posix/image/disc_image.h"

APIRET read_raw_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                        std::uint32_t& delivered) {
    switch (drive.kind) {
    case DriveKind::device:
        return read_cd_device_sectors(drive, start, count, buffer, delivered);
    case DriveKind::image:
        return read_image_sectors(drive, start, count, buffer, delivered);
    }
    delivered = 0;
    return ERROR_GEN_FAILURE;
}

APIRET read_raw_sectors_c2(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                           std::uint8_t* flags, std::uint32_t& delivered) {
    delivered = 0;
    if (drive.kind != DriveKind::device) {
        return ERROR_BAD_COMMAND;
    }
    return read_cd_device_sectors_c2(drive, start, count, buffer, flags, delivered);
}

APIRET read_raw_sectors_subq(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                             std::uint8_t* flags, std::uint8_t* positions, std::uint32_t& delivered) {
    delivered = 0;
    switch (drive.kind) {
    case DriveKind::device:
        return read_cd_device_sectors_subq(drive, start, count, buffer, flags, positions, delivered);
    case DriveKind::image:
        if (flags != nullptr) {
            return ERROR_BAD_COMMAND; // an image has no C2 pointers
        }
        if (const APIRET status = read_image_sectors(drive, start, count, buffer, delivered); status != NO_ERROR) {
            return status;
        }
        return image_positions(drive, start, count, positions);
    }
    return ERROR_GEN_FAILURE;
}

APIRET current_position(OpenDrive& drive, std::uint8_t* answer) {
    return drive.kind == DriveKind::device ? cd_device_position(drive, answer) : image_position(drive, answer);
}

APIRET disc_text(OpenDrive& drive, std::uint8_t track, std::uint8_t field, std::string& text) {
    if (drive.kind == DriveKind::device) {
        return cd_device_text(drive, track, field, text);
    }
    text = drive.markup.text[track][field];
    return NO_ERROR;
}

ReadTrust read_trust(OpenDrive& drive) {
    if (drive.kind != DriveKind::device) {
        return ReadTrust{0, READ_CAPS_STABLE};
    }
    const DriveReadCaps& caps = cd_device_read_caps(drive);
    const bool c2 = caps.c2_pointers && !cd_device_refused_c2(drive);
    return ReadTrust{caps.cache_bytes, c2 ? READ_CAPS_C2_POINTERS : std::uint8_t{0}};
}

bool readable_range(const OpenDrive& drive, std::int32_t start, std::uint32_t count) {
    // From 00:00:00 to 150 sectors past the lead-out: further than any read
    // offset correction reaches, short of what no drive reads. libcdio's
    // reads fail outside the disc with no status to tell why.
    const bool asks_the_drive = drive.kind == DriveKind::device && cd_device_takes_commands(drive);
    const std::int32_t margin = asks_the_drive ? CD_PREGAP_SECTORS : 0;
    return start >= -margin && static_cast<std::int64_t>(start) + count <= drive.layout.lead_out + margin;
}

const std::string& disc_catalog(OpenDrive& drive) {
    return drive.kind == DriveKind::device ? cd_device_catalog(drive) : drive.codes.catalog;
}

const std::string& track_isrc(OpenDrive& drive, std::uint8_t track) {
    return drive.kind == DriveKind::device ? cd_device_isrc(drive, track) : drive.codes.isrc[track];
}

bool drive_inquiry(OpenDrive& drive, std::uint8_t* answer) {
    return drive.kind == DriveKind::device && cd_device_inquiry(drive, answer);
}

bool is_image_file(HFILE handle, const char* name) {
    // Only an open image has files; a CD drive has none to write over.
    const OpenDrive* drive = drive_for_handle(handle);
    if (drive == nullptr || drive->kind != DriveKind::image) {
        return false;
    }
    return names_image_file(*drive, name);
}
