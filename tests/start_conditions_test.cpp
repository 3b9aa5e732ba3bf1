// The real program started the careless ways a shell or a script can start
// it: under a file-size limit, writing into a pipe whose reader has gone,
// without some of its standard descriptors.
#include "platform/platform.h"
#include "tests/disc_images.h"
#include "tests/wave_check.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

#include <cstdio>

namespace {

class StartConditions : public ::testing::Test {
protected:
    void SetUp() override {
        directory = make_temp_directory();
        make_disc(directory, "disc", {"audio:225:dcp", "audio:330", "mode1:195"});
        make_disc(directory, "other", {"audio:225:dcp", "audio:330", "mode1:195"}, {"--toc"});
        make_disc(directory, "long", {"audio:3000"});
    }

    // The image's bytes of sectors [first, end).
    std::string sectors(const std::string& image, std::size_t first, std::size_t end) const {
        return read_file(directory + "/" + image)
            .substr(first * CDROM_RAW_SECTOR_BYTES, (end - first) * CDROM_RAW_SECTOR_BYTES);
    }

    std::string directory;
};

// As under `ulimit -f`: the write that meets the limit fails like that of a
// full disk, where the signal of the limit would end the process.
TEST_F(StartConditions, AFileSizeLimitIsAFailedWrite) {
    const ChildResult result = run_korvex_program({"long.cue", "g", "1"}, directory, RunLimits{60, 1000000});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 1);
    const std::string message = "\r\nError: Could not write to 'Track1.Wav'.\nMaybe the harddrive is full?\n";
    ASSERT_GE(result.out.size(), message.size()) << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - message.size()), message);
    EXPECT_EQ(result.err, "");
}

// As in `korvex long.cue g 1 | head -c 50`: what cannot be shown is dropped,
// and the copy goes on to its end.
TEST_F(StartConditions, AReaderThatHasGoneLetsTheCopyFinish) {
    RunLimits limits{60, 0};
    limits.reader_gone = true;
    const ChildResult result = run_korvex_program({"long.cue", "g", "1"}, directory, limits);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(wave_problem(read_file(directory + "/Track1.Wav"), sectors("long.bin", 0, 3000)), "");
}

// A closed standard descriptor is never taken by a file the program opens.
TEST_F(StartConditions, ClosedStandardDescriptors) {
    struct Case {
        unsigned closed;
        std::string drive;
        std::string track; // copied, or "" for a listing
        std::size_t first, end;
    };
    const Case cases[] = {
        {1u << 0 | 1u << 2, "disc.cue", "", 0, 0},
        {1u << 0 | 1u << 1, "other.toc", "1", 0, 225},
        {1u << 0 | 1u << 1 | 1u << 2, "disc.cue", "2", 225, 555},
        {1u << 1 | 1u << 2, "long.cue", "1", 0, 3000},
    };
    for (const Case& c : cases) {
        const std::string name = "Track" + c.track + ".Wav";
        std::remove((directory + "/" + name).c_str());
        RunLimits limits{60, 0};
        limits.closed = c.closed;
        const std::vector<std::string> arguments =
            c.track.empty() ? std::vector<std::string>{c.drive, "t"} : std::vector<std::string>{c.drive, "g", c.track};
        const ChildResult result = run_korvex_program(arguments, directory, limits);
        const std::string shown = c.drive + " closed " + std::to_string(c.closed);
        EXPECT_EQ(result.exit_code, 0) << shown;
        if (c.track.empty()) {
            EXPECT_EQ(result.out, kBanner + kExampleListing) << shown;
            continue;
        }
        const std::string image = c.drive.substr(0, c.drive.find('.')) + ".bin";
        EXPECT_EQ(wave_problem(read_file(directory + "/" + name), sectors(image, c.first, c.end)), "") << shown;
    }
}

// The start-up itself: with any of descriptors 0, 1 and 2 closed, the first
// file opened afterwards lands above them. (The program's own runs above open
// a sheet and its files before the WAV, which hides a fault here.)
TEST_F(StartConditions, StartUpKeepsFilesOffTheStandardDescriptors) {
    for (const int closed : {0, 1, 2}) {
        const std::string path = directory + "/opened-" + std::to_string(closed);
        const ChildResult result = run_in_child([&] {
            close_descriptor(closed);
            prepare_process();
            std::FILE* file = open_output_file(path.c_str());
            return file != nullptr && fileno(file) > 2 ? 0 : 1;
        });
        EXPECT_EQ(result.exit_code, 0) << "descriptor " << closed << " closed";
    }
}

} // namespace
