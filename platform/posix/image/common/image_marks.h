// The index marks a binary image's table gives its tracks, kept where they
// fit the disc as laid out. In common/, for the CloneCD and Nero readers.
// Internal to the image room.
#pragma once

#include "platform/posix/model/open_drive.h"

#include <cstdint>
#include <vector>

constexpr std::int32_t kNoMark = INT32_MIN;

// One track's marks as its image gives them, as disc sectors: its INDEX 00
// (kNoMark for none) and INDEX 02, 03, ... in the order of their numbers.
struct GivenMarks {
    std::int32_t pause_start = kNoMark;
    std::vector<std::int32_t> index_starts;
};

// Sets drive.markup's marks of each track of drive.layout from `given` (by
// track number). A pause lies before its track's INDEX 01 and after the
// previous track's last mark, not before sector 0 (track 1's begins there
// at the earliest) nor before its session's lead-in; an index mark lies
// after the mark before it and before the next track's pause or its
// session's lead-out. A mark that does not is read over, and the marks
// after it with it: they tell nothing of the audio.
void settle_given_marks(const GivenMarks given[kMaxTracks + 1], OpenDrive& drive);
