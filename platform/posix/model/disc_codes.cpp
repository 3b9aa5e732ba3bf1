// The forms of a disc's codes that the rooms check: a drive's and a Nero
// image's as the disc holds them, a sheet's as sheets write them.
#include "platform/posix/model/disc_codes.h"

#include "platform/platform.h"

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

bool letter(char c) {
    return c >= 'A' && c <= 'Z';
}

} // namespace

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

bool sheet_isrc_shaped(const std::string& isrc) {
    if (isrc.size() != CDROM_ISRC_CHARACTERS) {
        return false;
    }
    for (std::size_t i = 0; i < isrc.size(); ++i) {
        const char c = isrc[i];
        if (!(i < 5 ? letter(c) || digit(c) : digit(c))) {
            return false;
        }
    }
    return true;
}

std::string sheet_catalog(const std::string& given) {
    return names_a_catalog(given) ? given : "";
}

std::string sheet_isrc(const std::string& given) {
    // CC-OOO-YY-NNNNN, as an ISRC is printed: the same 12 characters.
    std::string isrc = given;
    if (given.size() == CDROM_ISRC_CHARACTERS + 3 && given[2] == '-' && given[6] == '-' && given[9] == '-') {
        isrc = given.substr(0, 2) + given.substr(3, 3) + given.substr(7, 2) + given.substr(10);
    }
    return sheet_isrc_shaped(isrc) && isrc.find_first_not_of('0') != std::string::npos ? isrc : "";
}
