// The log of a whole-disc run, "Disc.log": who copied what from which drive,
// each track's figures, and last the SHA-256 of every byte before that line,
// so that a reader can tell the log was not edited.
#pragma once

#include "audio/audio.h"
#include "audio/disc_marks/disc_marks.h"
#include "cdrom/cdrom.h"

#include <cstdint>

// One copied track as the log tells it.
struct LoggedTrack {
    std::uint8_t number;
    TrackOutcome outcome;
};

// What the run gathered for its log, in the order of copy.
struct DiscLog {
    LocalTime time;   // when the run began
    bool drive_known; // the drive answered who made it; an image does not
    DriveInquiry drive;
    std::uint32_t count;
    LoggedTrack tracks[256]; // a disc may claim up to 255 tracks
};

// The run's facts that the log's head and its sections take from elsewhere.
struct LogRun {
    const RunHeading& heading;
    const CopySettings& settings;
    const TrackTable& table;
    const SessionEnds& ends;
    const DiscInfo& disc;
    const DiscMarks& marks; // the pauses, index marks and CD-TEXT found
};

// Writes the log into `name`, every line ended in LF; false after the
// failure's lines, a file whose write failed removed.
bool write_disc_log(const char* name, const DiscLog& log, const LogRun& run);
