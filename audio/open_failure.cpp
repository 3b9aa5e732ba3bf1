#include "audio/audio.h"
#include "platform/platform.h"

#include <cstdio>

void print_open_failure(const char* name) {
    std::printf("Error: Could not open '%s' for writing.\n", name);
    const char* reason = output_failure_reason();
    if (*reason != '\0') {
        std::printf("%s: %s\n", name, reason);
    }
}
