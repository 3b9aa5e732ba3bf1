// Program control: the command line, the run settings and the run sequence.
#pragma once

#include <cstdint>

// Room for a drive name: two characters in the letter-colon form, else a
// device node or image path up to the usual system path limit.
constexpr std::uint32_t kDriveNameMax = 4096;

constexpr std::uint8_t kActionList = 0x01;
constexpr std::uint8_t kActionGrab = 0x02;
constexpr std::uint8_t kActionWholeDisc = 0x04; // "a": every audio track and Disc.cue
// "d": the disc's IDs in the databases
constexpr std::uint8_t kActionIdentities = 0x08;

struct RunSettings {
    char drive_name[kDriveNameMax + 1];
    char device_signature[4]; // no terminator
    std::uint8_t actions;
    std::uint32_t grab_track;
    std::uint16_t sectors_per_read;
    std::int32_t read_offset; // samples, from "o"
    bool verify;              // "v"
    const char* database;     // "r": the AccurateRip database file; null for the disc's own
};

struct NumberReading {
    bool ok;
    std::uint32_t value;
};

void print_banner();

// Reads a decimal number the way the values of "g" and "s" are read: leading
// white space, an optional sign, digits up to the first other character.
NumberReading read_number(const char* word);

// Prints the banner and fills the settings, or ends the process: status 0
// after the usage text, 1 after a bad option.
void parse_command_line(int argc, char** argv, RunSettings& settings);

// The whole run; returns the exit status.
int run_korvex(int argc, char** argv);
