// Runs the whole program against the fake platform in a child process.
#pragma once

#include "tests/expected_text.h"
#include "tests/fake/fake_platform.h"
#include "tests/posix/child_process.h"

#include <functional>
#include <string>
#include <vector>

// The record of the calls of the last run, shared with the child.
CallLog& call_log();

// run_korvex with the program name and these arguments, in `directory` if one
// is given, after clearing the call log; the fake answers from fake_drive as
// the test left it.
// `prepare` runs in the child first.
ChildResult run_with_fake(const std::vector<std::string>& arguments, const std::string& directory = "",
                          const std::function<void()>& prepare = nullptr);

struct Request {
    std::uint32_t category;
    std::uint32_t function;
};

inline constexpr Request kGetDriver{IOCTL_CDROMDISK, CDROMDISK_GETDRIVER};
inline constexpr Request kResetDrive{IOCTL_CDROMDISK, CDROMDISK_RESETDRIVE};
inline constexpr Request kReadLong{IOCTL_CDROMDISK, CDROMDISK_READLONG};
inline constexpr Request kGetAudioDisk{IOCTL_CDROMAUDIO, CDROMAUDIO_GETAUDIODISK};
inline constexpr Request kGetAudioTrack{IOCTL_CDROMAUDIO, CDROMAUDIO_GETAUDIOTRACK};
inline constexpr Request kGetSessionEnd{IOCTL_CDROMAUDIO, CDROMAUDIO_GETSESSIONEND};

// The device requests of the last run, in order.
std::vector<RecordedCall> requests_made();

// Whether the last run's final call closed the drive.
bool drive_closed();

// The example disc: track 1 at 00:02:00 (copy permitted), track 2 at 00:05:00,
// data track 3 at 00:09:30, lead-out at 00:12:00.
void insert_example_disc();
