// The real program on the simulated CD drive: the drive path from the open
// to the copy, through libcdio and the kernel's interface as it sees them.
#include "tests/expected_text.h"
#include "tests/listing_rows.h"
#include "tests/posix/system.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

namespace {

// Three audio tracks of 20, 30 and 15 seconds, the first and last with
// copying permitted, the last with pre-emphasis (TOC control 2, 0, 3).
const std::vector<std::string> kPlainTracks{"audio:1500:dcp", "audio:2250", "audio:1125:dcp:pre"};
const std::string kPlainToc = "track 1 0 2 1\ntrack 2 1500 0 1\ntrack 3 3750 3 1\nlead-out 1 4875\n";
const std::string kPlainListing = kHeader + "01     CDDA  YES      0        1500     00:20\n"
                                            "02     CDDA  NO       1500     2250     00:30\n"
                                            "03     CDDA  YES      3750     1125     00:15\n";

// The WAV a copy writes: 44 bytes of header, then the track's sectors.
std::string wave_data(const SimulatedDrive& drive, int track) {
    const std::string wave = read_file(drive.directory + "/Track" + std::to_string(track) + ".Wav");
    return wave.size() < 44 ? std::string() : wave.substr(44);
}

TEST(SimulatedDrive, ListsThePlainDisc) {
    const SimulatedDrive drive = simulate_drive(kPlainTracks, kPlainToc);
    const ChildResult result = run_korvex_on_drive(drive, {"t"});
    EXPECT_EQ(result.out, kBanner + kPlainListing);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
}

TEST(SimulatedDrive, CopiesEveryTrackOfThePlainDiscByteForByte) {
    const SimulatedDrive drive = simulate_drive(kPlainTracks, kPlainToc);
    const struct {
        int track;
        long start, sectors;
    } cases[] = {{1, 0, 1500}, {2, 1500, 2250}, {3, 3750, 1125}};
    for (const auto& c : cases) {
        const ChildResult result = run_korvex_on_drive(drive, {"g", std::to_string(c.track)});
        EXPECT_EQ(result.exit_code, 0) << c.track << result.out;
        const std::string data = wave_data(drive, c.track);
        EXPECT_EQ(data.size(), static_cast<std::size_t>(c.sectors) * 2352) << c.track;
        EXPECT_TRUE(data == bin_sectors(drive, c.start, c.sectors)) << "track " << c.track << " differs";
    }
}

TEST(SimulatedDrive, ListingAgreesWithCdInfoAndCdParanoia) {
    const char* cd_info = "/usr/bin/cd-info";
    const char* cd_paranoia = "/usr/bin/cd-paranoia";
    if (!tool_installed(cd_info) || !tool_installed(cd_paranoia)) {
        GTEST_SKIP() << "cd-info or cd-paranoia is not installed; scripts/install-deps installs them";
    }
    const SimulatedDrive drive =
        simulate_drive({"audio:1000:dcp", "audio:1", "audio:4500:pre", "audio:77", "audio:13000"},
                       "track 1 0 2 1\ntrack 2 1000 0 1\ntrack 3 1001 1 1\ntrack 4 5501 0 1\ntrack 5 5578 0 1\n"
                       "lead-out 1 18578\n");
    const std::vector<TrackRow> listed = rows_of_listing(run_korvex_on_drive(drive, {"t"}).out);
    const std::vector<TrackRow> expected{{0, 1000}, {1000, 1}, {1001, 4500}, {5501, 77}, {5578, 13000}};
    EXPECT_EQ(listed, expected);
    const ChildResult info = run_tool_on_drive(drive, {cd_info, "--no-header", "--no-device-info", kDrivePath});
    EXPECT_EQ(rows_of_cd_info(info.out), expected) << info.out;
    const ChildResult paranoia = run_tool_on_drive(drive, {cd_paranoia, "-Q", "-d", kDrivePath});
    EXPECT_EQ(rows_of_cd_paranoia(paranoia.err), expected) << paranoia.err;
}

} // namespace
