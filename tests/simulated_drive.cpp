#include "tests/simulated_drive.h"

#include "platform/disc_arithmetic.h"
#include "tests/disc_images.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

SimulatedDrive simulate_drive(const std::vector<std::string>& tracks, const std::string& lines) {
    SimulatedDrive drive;
    drive.directory = make_temp_directory();
    make_disc(drive.directory, "disc", tracks);
    drive.bin = drive.directory + "/disc.bin";
    drive.description = drive.directory + "/drive.txt";
    drive.counter = drive.directory + "/counts.txt";
    std::ofstream file(drive.description);
    file << "device " << kDrivePath << "\nbin " << drive.bin << "\ncounter " << drive.counter << "\n" << lines;
    return drive;
}

std::vector<std::string> drive_environment(const SimulatedDrive& drive) {
    const std::string runtime = SANITIZER_RUNTIME;
    const std::string preload = runtime.empty() ? SIMDRIVE_LIBRARY : runtime + " " + SIMDRIVE_LIBRARY;
    return {"LD_PRELOAD=" + preload, "KORVEX_SIMDRIVE=" + drive.description};
}

ChildResult run_korvex_on_drive(const SimulatedDrive& drive, const std::vector<std::string>& arguments,
                                const RunLimits& limits) {
    std::vector<std::string> argv{KORVEX_BINARY, kDrivePath};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_program(argv, drive.directory, limits, drive_environment(drive));
}

ChildResult run_tool_on_drive(const SimulatedDrive& drive, const std::vector<std::string>& argv) {
    return run_program(argv, drive.directory, {60, 0},
                       {std::string("LD_PRELOAD=") + SIMDRIVE_LIBRARY, "KORVEX_SIMDRIVE=" + drive.description});
}

namespace {

// The counter file's lines, each as its words.
std::vector<std::vector<std::string>> counter_lines(const SimulatedDrive& drive) {
    std::istringstream lines(read_file(drive.counter));
    std::vector<std::vector<std::string>> words_of_lines;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string>& words_of_line = words_of_lines.emplace_back();
        for (std::string word; words >> word;) {
            words_of_line.push_back(word);
        }
    }
    return words_of_lines;
}

} // namespace

long long drive_count(const SimulatedDrive& drive, const std::string& name) {
    for (const auto& words : counter_lines(drive)) {
        if (words.size() == 2 && words[0] == name) {
            const double value = std::stod(words[1]);
            return static_cast<long long>(name == "drive-seconds" ? value * 1000.0 : value);
        }
    }
    return -1;
}

long long disc_reads_of(const SimulatedDrive& drive, int sector) {
    for (const auto& words : counter_lines(drive)) {
        if (words.size() == 4 && words[0] == "disc-reads" && sector >= std::stoi(words[1]) &&
            sector <= std::stoi(words[2])) {
            return std::stoll(words[3]);
        }
    }
    return 0;
}

std::string bin_sectors(const SimulatedDrive& drive, long first, long count) {
    return read_file(drive.bin).substr(static_cast<std::size_t>(first) * CDROM_RAW_SECTOR_BYTES,
                                       static_cast<std::size_t>(count) * CDROM_RAW_SECTOR_BYTES);
}
