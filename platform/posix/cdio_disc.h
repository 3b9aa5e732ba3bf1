// Discs read through libcdio: CD drives, and images in the formats it reads.
// Internal to platform/posix.
#pragma once

#include "platform/posix/drive.h"

enum class ImageFormat { none, cue, bin, toc, nrg };

// The image format a name stands for, by its extension.
ImageFormat image_format_of(const char* path);

// libcdio logs through a handler that would print to standard error and end
// the process on errors; this one keeps it silent. Safe to call repeatedly.
void silence_cdio_log();

// Opens the disc into drive.cdio and reads its layout.
APIRET open_cdio_image(const char* path, ImageFormat format, OpenDrive& drive);
APIRET open_cdio_device(const char* path, OpenDrive& drive);

void close_cdio(OpenDrive& drive);
