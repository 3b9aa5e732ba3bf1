// The hidden track: audio before the first track's INDEX 01.
#pragma once

#include "cdrom/cdrom.h"

#include <cstdint>

struct PositionTrail;

// What disc sectors [0, end) hold: all silence, some sample that is not, or
// a read failed (after its line).
enum class HiddenLook { silent, audible, failed };

// Reads disc sectors [0, end) in reads of `sectors_per_read`, the Q of each
// into the trail, until one holds a sample that is not silence.
HiddenLook look_for_hidden_track(DriveHandle drive, CdParmPacket& packet, std::int32_t end,
                                 std::uint16_t sectors_per_read, PositionTrail& trail);
