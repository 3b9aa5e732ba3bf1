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

bool close_text_file(std::FILE* stream, const char* name, bool written) {
    const bool closed = std::fclose(stream) == 0;
    if (!written || !closed) {
        remove_unfinished_file(name);
        std::printf("Error: Could not write to '%s'.\nMaybe the harddrive is full?\n", name);
        return false;
    }
    return true;
}
