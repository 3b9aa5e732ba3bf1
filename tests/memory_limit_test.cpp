// The real program under a bound on its address space (`ulimit -v`) too
// tight for its run: from the least bound it starts under up to one it copies
// under, page by page, every run either copies the track or ends through the
// program's own way for no memory, "Error: Not enough memory." and status 1;
// none is ended by a signal. On an image and on the simulated drive.
#include "platform/platform.h"
#include "tests/disc_images.h"
#include "tests/simulated_drive.h"
#include "tests/wave_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

constexpr long long kPage = 4096;
constexpr long long kMiB = 1024 * 1024;

using BoundedRun = std::function<ChildResult(long long bytes)>;

// Whether the program started at all under the bound: the system's loader
// ends it with 127 before it runs when the libraries do not fit.
bool started(const ChildResult& result) {
    return result.exit_code != 127;
}

// The least bound the program starts under, to a page, between 1 and 256 MiB.
long long least_bound_to_start(const BoundedRun& run) {
    long long low = kMiB;        // too little
    long long high = 256 * kMiB; // enough
    if (!started(run(high))) {
        return 0;
    }
    while (high - low > kPage) {
        const long long middle = (low + high) / 2 / kPage * kPage;
        (started(run(middle)) ? high : low) = middle;
    }
    return high;
}

struct Scan {
    int out_of_memory; // runs ended by "Error: Not enough memory."
    bool copied;       // a run that copied the track was reached
};

// From the least bound up, page by page, until a run copies the track (at
// most 16 MiB on); each run checked as it ends.
Scan scan_bounds(const BoundedRun& run, const std::string& wave, const std::string& track, const std::string& where) {
    Scan scan{0, false};
    const long long least = least_bound_to_start(run);
    EXPECT_GT(least, 0) << where << ": the program never started";
    for (long long bytes = least; least > 0 && bytes < least + 16 * kMiB && !scan.copied; bytes += kPage) {
        std::remove(wave.c_str());
        const ChildResult result = run(bytes);
        const std::string shown = where + " under " + std::to_string(bytes / 1024) + " KiB: " + result.out + result.err;
        if (!started(result)) {
            continue;
        }
        if (result.signal != 0) {
            ADD_FAILURE() << "ended by signal " << result.signal << ", " << shown;
            return scan;
        }
        if (result.exit_code == 0) {
            EXPECT_EQ(wave_problem(read_file(wave), track), "") << shown;
            scan.copied = true;
            continue;
        }
        const std::string message = "Error: Not enough memory.\n";
        EXPECT_EQ(result.exit_code, 1) << shown;
        const std::size_t from = result.out.size() > message.size() ? result.out.size() - message.size() : 0;
        EXPECT_EQ(result.out.substr(from), message) << shown;
        ++scan.out_of_memory;
    }
    return scan;
}

class MemoryLimit : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(SANITIZER_RUNTIME) != "") {
            GTEST_SKIP() << "AddressSanitizer needs far more address space than any such bound";
        }
    }
};

TEST_F(MemoryLimit, AnImageCopiesOrEndsForWantOfMemory) {
    const std::string directory = make_temp_directory();
    make_disc(directory, "disc", {"audio:300", "audio:75"});
    const std::string track = read_file(directory + "/disc.bin").substr(0, 300 * CDROM_RAW_SECTOR_BYTES);
    const BoundedRun run = [&](long long bytes) {
        RunLimits limits{60, 0};
        limits.address_space_bytes = bytes;
        return run_korvex_program({"disc.cue", "g", "1"}, directory, limits);
    };
    const Scan scan = scan_bounds(run, directory + "/Track1.Wav", track, "disc.cue");
    EXPECT_TRUE(scan.copied);
    EXPECT_GT(scan.out_of_memory, 0) << "no bound between starting and copying: nothing was shown";
}

TEST_F(MemoryLimit, TheDriveCopiesOrEndsForWantOfMemory) {
    const SimulatedDrive drive = simulate_drive({"audio:300", "audio:75"}, "track 1 0 0 1\ntrack 2 300 0 1\n"
                                                                           "lead-out 1 375\n");
    const BoundedRun run = [&](long long bytes) {
        RunLimits limits{60, 0};
        limits.address_space_bytes = bytes;
        return run_korvex_on_drive(drive, {"g", "1"}, limits);
    };
    const Scan scan = scan_bounds(run, drive.directory + "/Track1.Wav", bin_sectors(drive, 0, 300), "the drive");
    EXPECT_TRUE(scan.copied);
    EXPECT_GT(scan.out_of_memory, 0) << "no bound between starting and copying: nothing was shown";
}

} // namespace
