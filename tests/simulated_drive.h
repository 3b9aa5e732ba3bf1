// A disc in the simulated CD drive (tests/simdrive): its sectors made by
// korvex-make-disc, its table of contents and knobs in the drive's
// description, and programs run with the drive preloaded.
#pragma once

#include "tests/posix/child_process.h"

#include <string>
#include <vector>

// The path that is the drive in the programs run on it.
inline const std::string kDrivePath = "/dev/korvex-simcd";

struct SimulatedDrive {
    std::string directory;   // where the programs run and the copies land
    std::string bin;         // the disc's sectors
    std::string description; // the drive's settings
    std::string counter;     // what the drive counted, written when the program ends
};

// A drive with a disc of these tracks (korvex-make-disc's TRACK arguments)
// and these description lines: "track", "lead-out" and knobs.
SimulatedDrive simulate_drive(const std::vector<std::string>& tracks, const std::string& lines);

// korvex on the drive, the sanitizer runtime preloaded before it when the
// tests are built with the sanitizers.
ChildResult run_korvex_on_drive(const SimulatedDrive& drive, const std::vector<std::string>& arguments,
                                const RunLimits& limits = {60, 0});

// The settings korvex runs with on the drive, as NAME=VALUE: the drive
// preloaded (after the sanitizer runtime where the tests have it) and its
// description.
std::vector<std::string> drive_environment(const SimulatedDrive& drive);

// Another program (cd-info, cd-paranoia) on the drive.
ChildResult run_tool_on_drive(const SimulatedDrive& drive, const std::vector<std::string>& argv);

// One of the drive's counts after a run: "ioctls", "commands", "read-commands",
// "frames", "busy-opens"; "drive-seconds" in milliseconds. -1 when it is missing.
long long drive_count(const SimulatedDrive& drive, const std::string& name);

// How often the drive read `sector` from the disc (not its cache) in a run
// that has ended.
long long disc_reads_of(const SimulatedDrive& drive, int sector);

// Sectors [first, first + count) of the disc's BIN.
std::string bin_sectors(const SimulatedDrive& drive, long first, long count);
