#include "cdrom/cdrom.h"

#include <cstdio>

std::int32_t msf_to_sector(MsfAddress address) {
    const auto minute = static_cast<std::int32_t>(address >> 16 & 0xFF);
    const auto second = static_cast<std::int32_t>(address >> 8 & 0xFF);
    const auto frame = static_cast<std::int32_t>(address & 0xFF);
    return minute * 4500 + second * 75 + frame - 150;
}

const char* format_duration(std::uint32_t sectors) {
    static char text[40];
    const unsigned long seconds = sectors / 75;
    std::snprintf(text, sizeof text, "%02lu:%02lu", seconds / 60, seconds % 60);
    return text;
}
