#include "tests/reference_decoder.h"

#include <gtest/gtest.h>

#include "tests/posix/child_process.h"
#include "tests/posix/system.h"

#include <vector>

std::string reference_samples(const std::string& path, std::int64_t first, std::int64_t end) {
    const std::string out = path + ".reference.raw";
    const std::string skip = "--skip=" + std::to_string(first);
    const std::string until = "--until=" + std::to_string(end);
    const bool flac = path.ends_with(".flac");
    const std::vector<std::string> argv =
        flac ? std::vector<std::string>{"/usr/bin/flac",
                                        "-d",
                                        "-s",
                                        "-f",
                                        "--force-raw-format",
                                        "--endian=little",
                                        "--sign=signed",
                                        skip,
                                        until,
                                        "-o",
                                        out,
                                        path}
             : std::vector<std::string>{"/usr/bin/wvunpack", "-q", "-y", "-r", skip, until, path, "-o", out};
    const ChildResult decoded = run_program(argv, "/");
    EXPECT_EQ(decoded.exit_code, 0) << decoded.err;
    return decoded.exit_code == 0 ? read_file(out) : "";
}

std::string missing_reference(const std::string& path) {
    const bool flac = path.ends_with(".flac");
    if (tool_installed(flac ? "/usr/bin/flac" : "/usr/bin/wvunpack")) {
        return "";
    }
    return flac ? "flac (Debian flac)" : "wvunpack (Debian wavpack)";
}
