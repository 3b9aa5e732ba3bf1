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

// Opens the disc into drive.cdio and reads its layout; for images, a cdrdao
// TOC or an NRG.
APIRET open_cdio_image(const char* path, ImageFormat format, OpenDrive& drive);
APIRET open_cdio_device(const char* path, OpenDrive& drive);

void close_cdio(OpenDrive& drive);

APIRET read_cdio_image_sectors(const OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                               std::uint32_t& delivered);

// Reads from a CD drive; one that refuses a long command gets shorter ones.
APIRET read_device_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                           std::uint32_t& delivered);
