#include "cdrom/cdrom.h"

#include <cstdio>

std::int32_t msf_to_sector(MsfAddress address) {
    const auto minute = static_cast<std::int32_t>(address >> 16 & 0xFF);
    const auto second = static_cast<std::int32_t>(address >> 8 & 0xFF);
    const auto frame = static_cast<std::int32_t>(address & 0xFF);
    return minute * CD_SECTORS_PER_MINUTE + second * CD_SECTORS_PER_SECOND + frame - CD_PREGAP_SECTORS;
}

const char* format_duration(std::uint32_t sectors) {
    static char text[40];
    const unsigned long seconds = sectors / CD_SECTORS_PER_SECOND;
    std::snprintf(text, sizeof text, "%02lu:%02lu", seconds / 60, seconds % 60);
    return text;
}
