// One MMC command sent straight to a drive's node through SG_IO, as a test
// asks the simulated drive what it answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DriveAnswer {
    bool sent;                      // the node opened and took SG_IO
    bool good;                      // GOOD status
    int key, asc, ascq;             // the sense data of a failed command
    std::vector<std::uint8_t> data; // the bytes moved
};

DriveAnswer send_drive_command(const std::string& path, const std::vector<std::uint8_t>& cdb, std::uint32_t length);
