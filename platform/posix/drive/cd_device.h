// What the drive room keeps of an open CD drive, behind drive.device: the
// libcdio handle, what the drive has shown it takes, its read caps, the
// reads' buffer, which codes have been asked for and the CD-TEXT read; and
// the READ CD forms the room's reads share. Internal to the drive room.
#pragma once

#include "platform/posix/drive/cd_drive.h"

#include <cstdint>
#include <string>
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
    std::vector<std::uint8_t> c2_reads; // a read's sectors with their C2 error pointers or Q, as the drive gave them
    bool catalog_asked;                 // of the drive
    bool isrc_asked[kMaxTracks + 1];    // of the drive, by track number
    bool read_illegal;                  // the last READ CD failed with ILLEGAL REQUEST
    bool subq_refused;                  // the device refused a read with the formatted Q: asked no more
    std::uint32_t subq_chunk;           // sectors the device takes in one read with the Q
    bool text_read;                     // the CD-TEXT has been asked for, with text_status its answer
    APIRET text_status;
    std::string text[kMaxTracks + 1][CD_TEXT_FIELDS]; // UTF-8, by track (0: the disc's) and field
};

// What one READ CD asks for beyond each sector's 2352 bytes, and so how
// long each sector is in the drive's answer: its C2 error pointers (the
// error field, bits 1-2 of byte 9: 01b the pointers, 10b with their block
// error byte) and its formatted Q (sub-channel selection 010b, byte 10),
// in that order.
struct ReadForm {
    std::uint8_t error_field;
    std::uint32_t sector_bytes;
    std::uint8_t sub_channel = 0;
};

constexpr std::uint8_t kFormattedQ = 0x02;
constexpr std::uint32_t kFormattedQBytes = 16; // ten bytes, their CRC, four zero

// The read form the room asks C2 error pointers in, as the drive has shown
// it takes them, with the formatted Q where `with_q`.
ReadForm c2_read_form(const OpenDrive& drive, bool with_q);

// Sectors [start, start + count) in `form`, with the retries and command
// sizes of every read; each sector's 2352 bytes into `buffer`, a flag byte
// into `flags` where the form asks C2 (1 where a pointer is set), its Q into
// `q` (kFormattedQBytes a sector) where it asks the Q. `done` counts the
// sectors delivered, also when it fails.
APIRET read_cd_device_form(OpenDrive& drive, const ReadForm& form, std::int32_t start, std::uint32_t count,
                           std::uint8_t* buffer, std::uint8_t* flags, std::uint8_t* q, std::uint32_t& done);
