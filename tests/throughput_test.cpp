// The Thruput figure of a copy against the rate of the drive it came from:
// the simulated drive at 8x on its virtual clock, so that the figure is the
// drive's rate whatever the machine's load, and the program's own clock is
// what measures it.
#include "tests/disc_images.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(Throughput, TheFigureIsTheDrivesRate) {
    const SimulatedDrive drive =
        simulate_drive({"audio:1500", "audio:75"}, "track 1 0 0 1\ntrack 2 1500 0 1\nlead-out 1 1575\n"
                                                   "speed 8\nvirtual-clock\n");
    const ChildResult result = run_korvex_on_drive(drive, {"g", "1"});
    ASSERT_EQ(result.exit_code, 0) << result.out;
    std::smatch figure;
    ASSERT_TRUE(std::regex_search(result.out, figure, std::regex(R"(\n\nThruput ([0-9]+\.[0-9]{2}) KB / Second\n$)")))
        << result.out;
    const double shown = std::stod(figure[1]);
    // 8x is 600 sectors a second: 600 * 2352 / 1024 = 1378.125 KB a second,
    // and the 1500 sectors take the drive 2.5 s. The copy cannot end sooner,
    // but for the clock's last millisecond: at most 1378.125 * 2500 / 2499.
    // What the program itself spends is real time on top, a few
    // milliseconds; four fifths of the rate leave it 625 ms.
    EXPECT_LE(shown, 1378.125 * 2500 / 2499);
    EXPECT_GE(shown, 1378.125 * 0.8);
}

} // namespace
