#include "tests/disc_images.h"

#include <gtest/gtest.h>

#include <cstring>

std::string make_disc(const std::string& directory, const std::string& base, const std::vector<std::string>& tracks,
                      const std::vector<std::string>& options) {
    std::vector<std::string> argv = command(MAKE_DISC_BINARY, options);
    argv.push_back(directory + "/" + base);
    argv.insert(argv.end(), tracks.begin(), tracks.end());
    const ChildResult made = run_program(argv, directory);
    EXPECT_EQ(made.exit_code, 0) << made.err;
    std::string extension = ".cue";
    for (const std::string& option : options) {
        extension = option == "--toc" ? ".toc" : option == "--nrg" ? ".nrg" : extension;
    }
    return directory + "/" + base + extension;
}

std::vector<std::string> korvex_command(const std::vector<std::string>& arguments) {
    return command(KORVEX_BINARY, arguments);
}

ChildResult run_korvex_program(const std::vector<std::string>& arguments, const std::string& directory,
                               const RunLimits& limits) {
    return run_program(korvex_command(arguments), directory, limits);
}

std::string pattern_of_sectors(std::int32_t first, std::int32_t end) {
    constexpr std::size_t kSectorBytes = 2352;
    std::string bytes(static_cast<std::size_t>(end - first) * kSectorBytes, '\0');
    for (std::int32_t sector = first; sector < end; ++sector) {
        char* at = bytes.data() + static_cast<std::size_t>(sector - first) * kSectorBytes;
        for (std::uint32_t word = 0; word < kSectorBytes / 4; ++word) {
            const std::uint32_t value = static_cast<std::uint32_t>(sector) * 1024 + word;
            const unsigned char le[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                         static_cast<unsigned char>(value >> 16),
                                         static_cast<unsigned char>(value >> 24)};
            std::memcpy(at + word * 4, le, 4);
        }
    }
    return bytes;
}
