// CHD images (version 5, as chdman's createcd writes them) read by our own
// code: opened as a drive's layout and spans, their frames read through a
// hunk kept decoded. The chd/ folder's header; chd_file.h and chd_bits.h are
// its own. Internal to the image room.
#pragma once

#include "platform/posix/model/open_drive.h"

#include <string>

// The CHD open as drive.hold_fd as the disc it holds; on failure `reason`
// says why.
APIRET open_chd_image(OpenDrive& drive, std::string& reason);

// `bytes` bytes of the CHD's frames from byte `at` of its hunks on, within
// one frame; ERROR_CRC where a hunk fails its check, with drive.read_failure
// saying which.
APIRET read_chd_frame_bytes(OpenDrive& drive, std::uint64_t at, std::uint32_t bytes, std::uint8_t* into);
