// What an open image answers to the requests for each sector's sub-channel
// position and for its CD-TEXT, asked through DosDevIOCtl as the program
// asks them.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <vector>

// One sector's position as CDROMDISK_READLONG_SUBQ gives it.
struct AskedPosition {
    std::int32_t sector; // the sector read
    bool known;
    int control;
    int track;
    int index;
    std::int32_t absolute;
    std::int32_t relative;
};

// The positions of `sectors` (each read alone) of the image at `path`;
// `status` the first failing request's status, or NO_ERROR.
std::vector<AskedPosition> positions_of(const std::string& path, const std::vector<std::int32_t>& sectors,
                                        APIRET& status);

// The current position (CDROMAUDIO_GETPOSITION) of the image at `path`
// after a plain read (CDROMDISK_READLONG) of `count` sectors from `first`;
// `status` the first failing request's status, or NO_ERROR.
AskedPosition position_after_read(const std::string& path, std::int32_t first, std::uint16_t count, APIRET& status);

// The CD-TEXT of `track` (0: the disc) and `field` (CD_TEXT_*), as
// CDROMAUDIO_GETTEXT gives it; `status` its status.
std::string text_of(const std::string& path, int track, int field, APIRET& status);

// A sector's position as a test expects it.
struct ExpectedPosition {
    std::int32_t sector;
    int track;
    int index;
    std::int32_t relative; // sector - the track's INDEX 01
};

// Checks the positions the image at `path` gives its sectors, each read
// alone, against `expected`: known, of the sector asked, and of its track,
// index and relative time. `shown` names the case in a failure.
void expect_positions(const std::string& path, const std::vector<ExpectedPosition>& expected,
                      const std::string& shown = "");
