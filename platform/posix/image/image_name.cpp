#include "platform/posix/image/image_name.h"

#include <strings.h>

#include <cstring>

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
    if (strcasecmp(dot, ".ccd") == 0) {
        return ImageFormat::ccd;
    }
    if (strcasecmp(dot, ".chd") == 0) {
        return ImageFormat::chd;
    }
    return ImageFormat::none;
}
