// MMC commands sent to a CD drive through the kernel's SCSI pass-through,
// with what the drive answered: its sense data and the bytes it moved, and
// that sense data in words. In drive/scsi/, which includes nothing else of
// the drive room. Internal to the drive room.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>

struct Sense {
    std::uint8_t key;
    std::uint8_t code;       // additional sense code
    std::uint8_t qualifier;  // additional sense code qualifier
    bool info_valid = false; // `information` names the sector at fault
    std::uint32_t information = 0;
};

struct CommandResult {
    bool sent;           // false when the pass-through call itself failed
    int error;           // its errno then
    bool good;           // the drive reported GOOD status
    std::uint32_t moved; // bytes the drive transferred
    Sense sense;         // when not good; all zero if the drive gave none
};

// Sends `cdb` to the drive behind `fd` and reads up to `length` bytes.
CommandResult run_read_command(int fd, const std::uint8_t* cdb, std::uint8_t cdb_length, std::uint8_t* buffer,
                               std::uint32_t length);

// Whether a failed pass-through call's errno says the node takes no
// commands at all (not a failure of this one command).
bool means_no_pass_through(int error);

// The status of a failed command, by its sense data.
APIRET status_of_sense(const Sense& sense);

// Whether the drive found the command or its sector not one it may carry
// out: sense key ILLEGAL REQUEST, whatever the code.
bool illegal_request(const Sense& sense);

// Whether the drive refused the command's form (an invalid field or
// operation code) rather than failing to carry it out.
bool refused_command(const Sense& sense);

// The sense key's name and what the additional sense code and qualifier
// mean, then the three numbers: "medium error, unrecovered read error
// (sense 3/11/00)".
std::string sense_meaning(const Sense& sense);
