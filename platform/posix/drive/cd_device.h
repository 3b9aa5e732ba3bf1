// What the drive room keeps of an open CD drive, behind drive.device: the
// libcdio handle, what the drive has shown it takes, its read caps, the C2
// reads' buffer and which codes have been asked for. Internal to the drive
// room.
#pragma once

#include "platform/posix/drive/cd_drive.h"

#include <cstdint>
#include <vector>

struct _CdIo; // libcdio's handle

struct CdDevice {
    _CdIo* cdio;
    std::uint32_t device_chunk; // sectors the device takes in one command
    bool no_pass_through;       // the device takes no commands: reads go through libcdio
    DriveReadCaps read_caps;
    bool c2_refused;                    // the device refused a read with C2 error pointers: asked no more
    bool c2_with_block_error;           // it gives them only with their block error byte (error field 10b)
    std::uint32_t c2_chunk;             // sectors the device takes in one read with C2 error pointers
    std::vector<std::uint8_t> c2_reads; // a read's sectors with their C2 error pointers, as the drive gave them
    bool catalog_asked;                 // of the drive
    bool isrc_asked[kMaxTracks + 1];    // of the drive, by track number
};
