#include "platform/posix/console/console.h"

#include <stdio.h>
#include <time.h>

std::uint32_t milliseconds_elapsed() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

LocalTime local_time() {
    LocalTime now{"0000-00-00T00:00:00+00:00"};
    const time_t seconds = time(nullptr);
    tm local = {};
    if (seconds == static_cast<time_t>(-1) || localtime_r(&seconds, &local) == nullptr) {
        return now;
    }
    // strftime's %z gives +hhmm; ISO 8601's extended form wants +hh:mm.
    char zone[8] = {};
    char text[32] = {};
    if (strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) != 19 ||
        strftime(zone, sizeof zone, "%z", &local) != 5) {
        return now;
    }
    snprintf(now.text, sizeof now.text, "%.19s%.3s:%.2s", text, zone, zone + 3);
    return now;
}
