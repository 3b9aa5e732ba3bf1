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

// The CD-TEXT of `track` (0: the disc) and `field` (CD_TEXT_*), as
// CDROMAUDIO_GETTEXT gives it; `status` its status.
std::string text_of(const std::string& path, int track, int field, APIRET& status);
