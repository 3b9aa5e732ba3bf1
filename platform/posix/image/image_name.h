// Disc image formats, told by a file's name. Internal to platform/posix.
#pragma once

enum class ImageFormat { none, cue, bin, toc, nrg, ccd, chd };

// The image format a name stands for, by its extension.
ImageFormat image_format_of(const char* path);
