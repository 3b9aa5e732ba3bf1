// Listings of generated images by the real program.
#include "tests/disc_images.h"
#include "tests/listing_rows.h"

#include <gtest/gtest.h>

#include "tests/posix/system.h"

namespace {

TEST(ListingProgram, ListsTheExampleDiscFromAnImage) {
    const std::string directory = make_temp_directory();
    const std::string cue = make_disc(directory, "example", {"audio:225:dcp", "audio:330", "mode1:195"});
    const std::string toc = make_disc(directory, "example-toc", {"audio:225:dcp", "audio:330", "mode1:195"}, {"--toc"});
    for (const std::string& image : {cue, toc}) {
        const ChildResult result = run_korvex_program({image, "T"}, directory);
        EXPECT_EQ(result.out, kBanner + kExampleListing) << image;
        EXPECT_EQ(result.err, "") << image;
        EXPECT_EQ(result.exit_code, 0) << image;
    }
}

TEST(ListingProgram, AgreesWithCdInfoOnStartsAndLengths) {
    const char* cd_info = "/usr/bin/cd-info";
    if (!tool_installed(cd_info)) {
        GTEST_SKIP() << "cd-info (Debian libcdio-utils) is not installed; scripts/install-deps installs it";
    }
    const std::string directory = make_temp_directory();
    const std::string sheet = make_disc(
        directory, "many", {"audio:1000:dcp", "audio:1", "audio:4500:pre", "audio:77", "audio:13000", "mode1:300"});
    const ChildResult ours = run_korvex_program({sheet, "t"}, directory);
    const ChildResult theirs =
        run_program({cd_info, "--no-header", "--no-device-info", "--no-disc-mode", "--cue-file", sheet}, directory);
    const std::vector<TrackRow> listed = rows_of_listing(ours.out);
    ASSERT_EQ(listed.size(), 6u) << ours.out;
    EXPECT_EQ(listed, rows_of_cd_info(theirs.out)) << theirs.out;
}

} // namespace
