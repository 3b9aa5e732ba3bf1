// What the tests of the offset and verified copies share: a copy against the
// fake drive in a directory of its own, and the reads it made.
#pragma once

#include "tests/fake/fake_run.h"
#include "tests/posix/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The READLONG and READLONG_C2 requests of the last run, in order.
inline std::vector<RecordedCall> sector_reads_made() {
    std::vector<RecordedCall> reads;
    for (const RecordedCall& call : requests_made()) {
        if (call.category == IOCTL_CDROMDISK &&
            (call.function == CDROMDISK_READLONG || call.function == CDROMDISK_READLONG_C2)) {
            reads.push_back(call);
        }
    }
    return reads;
}

inline std::int32_t read_start(const RecordedCall& read) {
    return static_cast<std::int32_t>(load_le32(read.parm + CDROM_READ_START_SECTOR_AT));
}

inline std::uint16_t read_count(const RecordedCall& read) {
    return load_le16(read.parm + CDROM_READ_SECTOR_COUNT_AT);
}

// How often each sector was asked for.
inline std::map<std::int32_t, int> reads_per_sector(const std::vector<RecordedCall>& reads) {
    std::map<std::int32_t, int> counts;
    for (const RecordedCall& read : reads) {
        for (std::int32_t s = read_start(read); s < read_start(read) + read_count(read); ++s) {
            ++counts[s];
        }
    }
    return counts;
}

// The example disc in the fake drive, a clock that runs 500 ms a reading,
// and a new directory to copy into, which it gives.
inline std::string prepare_example_copy() {
    insert_example_disc();
    fake_drive.clock_ms = 1000;
    fake_drive.clock_step_ms = 500;
    return make_temp_directory();
}

class CopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory = prepare_example_copy();
    }

    // Each copy starts in an empty directory, so none asks to overwrite.
    ChildResult grab(const std::vector<std::string>& options) {
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            std::filesystem::remove(entry.path());
        }
        std::vector<std::string> arguments{"j:"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return run_with_fake(arguments, directory);
    }

    std::string wave(int track) const {
        return read_file(directory + "/Track" + std::to_string(track) + ".Wav");
    }

    std::string wave_path(int track) const {
        return directory + "/Track" + std::to_string(track) + ".Wav";
    }

    std::string directory;
};
