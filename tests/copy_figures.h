// The figure lines of a checked copy as zlib and accuraterip-checksum
// compute them, for the tests of checked copies.
#pragma once

#include "tests/posix/child_process.h"
#include "tests/posix/system.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

// "CRC32 %08X\n" of `data`, the WAV's audio bytes.
inline std::string crc32_line(const std::string& data) {
    char line[32];
    std::snprintf(line, sizeof line, "CRC32 %08lX\n",
                  crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    return line;
}

// "AccurateRip v1 %08X, v2 %08X\n" of the WAV `name` in `directory`, track
// `track` of `total`, as accuraterip-checksum (Debian whipper) computes it.
// scripts/install-deps installs it: without it the test fails, rather than
// drop its check.
inline std::string accuraterip_line(const std::string& directory, const std::string& name, int track, int total) {
    const char* reference = "/usr/bin/accuraterip-checksum";
    if (!tool_installed(reference)) {
        ADD_FAILURE() << reference << " is missing: scripts/install-deps installs whipper";
        return "";
    }
    std::string line = "AccurateRip v1 ";
    for (const char* version : {"--accuraterip-v1", "--accuraterip-v2"}) {
        const ChildResult sum =
            run_program({reference, version, name, std::to_string(track), std::to_string(total)}, directory);
        line += sum.exit_code == 0 ? sum.out.substr(0, sum.out.find('\n')) : "(failed)";
        line += std::string(version) == "--accuraterip-v1" ? ", v2 " : "\n";
    }
    return line;
}
