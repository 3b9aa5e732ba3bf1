// Where a sector lies by its sub-channel Q: the formatted Q a drive reads
// with a sector, and READ SUB-CHANNEL's current position, as the position
// record of the driver's answers. Internal to the drive room.
#pragma once

#include "platform/posix/model/open_drive.h"

#include <cstdint>

// A position as the driver's SectorPosition tells it (see platform.h).
struct QPosition {
    bool known;           // a position frame (ADR 1) whose CRC was right
    std::uint8_t control; // TRACK_CONTROL_* bits: the Q's control nibble shifted up
    std::uint8_t track;   // 1 to 99, or POSITION_LEAD_OUT
    std::uint8_t index;   // 0 in a pause
    std::int32_t absolute;
    std::int32_t relative; // from the track's INDEX 01: -1 at its pause's last sector
};

// The position a formatted Q (its first 12 bytes: ten, then their CRC)
// tells, read with sector `asked`: unknown where its CRC is wrong or it is
// no position frame. Its times are read as BCD or, where the drive gives
// them so, binary: the reading whose absolute time lies nearer `asked`;
// where both lie as near (times alike in both forms), the one whose
// relative time counts from its track's start in `layout`, else BCD.
QPosition position_of_q(const std::uint8_t* q, std::int32_t asked, const DiscLayout& layout);

// The position as CDROM_POSITION_LENGTH bytes at `at`; all zero where it is
// unknown.
void store_position(const QPosition& position, std::uint8_t* at);
