// What a disc tells of itself, handed to the room of the drive's kind, and
// the forms of its codes that every room checks.
#include "platform/posix/drive.h"
#include "platform/posix/drive/cd_drive.h"

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

bool letter(char c) {
    return c >= 'A' && c <= 'Z';
}

} // namespace

const std::string& disc_catalog(OpenDrive& drive) {
    return drive.kind == DriveKind::device ? cd_device_catalog(drive) : drive.codes.catalog;
}

const std::string& track_isrc(OpenDrive& drive, std::uint8_t track) {
    return drive.kind == DriveKind::device ? cd_device_isrc(drive, track) : drive.codes.isrc[track];
}

bool catalog_shaped(const std::string& catalog) {
    if (catalog.size() != CDROM_CATALOG_DIGITS) {
        return false;
    }
    for (const char c : catalog) {
        if (!digit(c)) {
            return false;
        }
    }
    return true;
}

bool names_a_catalog(const std::string& catalog) {
    return catalog_shaped(catalog) && catalog.find_first_not_of('0') != std::string::npos;
}

bool isrc_shaped(const std::string& isrc) {
    if (isrc.size() != CDROM_ISRC_CHARACTERS) {
        return false;
    }
    for (std::size_t i = 0; i < isrc.size(); ++i) {
        const char c = isrc[i];
        const bool fits = i < 2 ? letter(c) : i < 5 ? letter(c) || digit(c) : digit(c);
        if (!fits) {
            return false;
        }
    }
    return true;
}
