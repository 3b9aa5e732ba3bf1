// CD drives: the device node held while it is open, its table of contents
// and its raw sectors, through libcdio and the kernel's CD-ROM interface.
// Internal to platform/posix.
#pragma once

#include "platform/posix/drive.h"

// Opens the CD device node `path` (exclusively unless `exclusive` is false)
// into drive.hold_fd and drive.cdio, waits while the drive becomes ready and
// reads its layout.
APIRET open_cd_device(const char* path, bool exclusive, OpenDrive& drive);

// Raw 2352-byte sectors from the drive, audio and data alike.
APIRET read_cd_device_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                              std::uint32_t& delivered);
