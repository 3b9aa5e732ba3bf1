// Discs read through libcdio: CD drives, and NRG images.
// Internal to platform/posix.
#pragma once

#include "platform/posix/drive.h"

#include <string>

// libcdio logs through a handler that would print to standard error and end
// the process on errors; this one keeps it silent. Safe to call repeatedly.
void silence_cdio_log();

// Opens an NRG image into drive.cdio and reads its layout; `reason` says what
// is wrong with a layout that is refused.
APIRET open_cdio_image(const char* path, OpenDrive& drive, std::string& reason);

// The tracks and lead-out of the disc libcdio has open; ERROR_NOT_READY when
// it reports none.
APIRET read_cdio_layout(const _CdIo* cdio, DiscLayout& layout);

// The status of a libcdio driver return code; `failure` for a failed operation.
APIRET status_of_cdio(int code, APIRET failure);

void close_cdio(OpenDrive& drive);

APIRET read_cdio_image_sectors(const OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                               std::uint32_t& delivered);
