// The disc's identities printed by the real program, from disc images and
// from the simulated drive. Each MusicBrainz and CTDB ID is the SHA-1 of the
// hex text its definition spells out, worked with Python's hashlib (base64,
// "+/=" written "._-"); the FreeDB and AccurateRip IDs by hand.
#include "tests/disc_images.h"
#include "tests/expected_text.h"
#include "tests/posix/system.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The lines of `d` for a disc with these IDs.
std::string identity_lines(const std::string& musicbrainz, const std::string& musicbrainz_toc, int tracks,
                           const std::string& freedb, const std::string& ctdb, const std::string& ctdb_toc,
                           const std::string& accuraterip, const std::string& folders) {
    return "MusicBrainz disc " + musicbrainz + "\n" +
           "MusicBrainz https://musicbrainz.org/cdtoc/attach?toc=" + musicbrainz_toc +
           "&tracks=" + std::to_string(tracks) + "&id=" + musicbrainz + "\n" + "FreeDB disc " + freedb + "\n" +
           "CTDB disc " + ctdb + "\n" +
           "CTDB https://db.cue.tools/lookup2.php?version=3&ctdb=1&fuzzy=1&toc=" + ctdb_toc + "\n" +
           "AccurateRip disc " + accuraterip + "\n" + "AccurateRip http://www.accuraterip.com/accuraterip/" + folders +
           "/dBAR-" + accuraterip + ".bin\n";
}

// Audio at sectors 0 and 1500, a data track at 3750 in the same session,
// the lead-out at 4500: the audio ends at 3750 (LBA 3900). MusicBrainz:
// "01" "02" "00000F3C" "00000096" "00000672", 97 times "00000000". FreeDB:
// seconds 2, 22, 52, digit sums 2+4+7 = 13, length 62 - 2 = 60 = 0x3c, 3
// tracks. CTDB: "000005DC" "00000EA6", 98 times "00000000". AccurateRip: sum
// 0+1500+4500 = 0x1770, weighted 1 + 3000 + 13500 = 16501 = 0x4075; its
// folders the last three digits of 00001770, last first.
const std::vector<std::string> kAudioThenData{"audio:1500:dcp", "audio:2250", "mode1:750"};
const std::string kAudioThenDataLines =
    identity_lines("zZEeO99dHiZx47bOVaqdjDcRVoE-", "1+2+3900+150+1650", 2, "0d003c03", "FZKjv2vgQtyxTPmCNYwIv6E5Aek-",
                   "0:1500:-3750:4500", "002-00001770-00004075-0d003c03", "0/7/7");
const std::string kAudioThenDataListing = kHeader + "01     CDDA  YES      0        1500     00:20\n"
                                                    "02     CDDA  NO       1500     2250     00:30\n"
                                                    "03     DATA  NO       3750     750      00:10\n";

TEST(IdentityProgram, PrintsTheIdentitiesOfAnImageAfterItsListing) {
    const std::string directory = make_temp_directory();
    const std::string cue = make_disc(directory, "disc", kAudioThenData);
    const std::string toc = make_disc(directory, "disc-toc", kAudioThenData, {"--toc"});
    for (const std::string& image : {cue, toc}) {
        const ChildResult alone = run_korvex_program({image, "D"}, directory);
        EXPECT_EQ(alone.out, kBanner + kAudioThenDataLines) << image;
        EXPECT_EQ(alone.exit_code, 0) << image;
        const ChildResult listed = run_korvex_program({image, "d", "t"}, directory);
        EXPECT_EQ(listed.out, kBanner + kAudioThenDataListing + "\n" + kAudioThenDataLines) << image;
        EXPECT_EQ(listed.err, "") << image;
        EXPECT_EQ(listed.exit_code, 0) << image;
    }
}

TEST(IdentityProgram, TheIdentitiesComeBeforeTheCopy) {
    const std::string directory = make_temp_directory();
    const std::string cue = make_disc(directory, "disc", kAudioThenData);
    const ChildResult result = run_korvex_program({cue, "g", "1", "d", "t"}, directory);
    const std::string before_copy = kBanner + kAudioThenDataListing + "\n" + kAudioThenDataLines + "\n";
    EXPECT_EQ(result.out.substr(0, before_copy.size()), before_copy);
    EXPECT_NE(result.out.find("Reading track 1", before_copy.size()), std::string::npos) << result.out;
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_file(directory + "/Track1.Wav").size(), 44u + 1500u * 2352u);
}

TEST(IdentityProgram, ADiscWithoutAudioHasNone) {
    const std::string directory = make_temp_directory();
    const std::string cue = make_disc(directory, "data", {"mode1:750"});
    const ChildResult result = run_korvex_program({cue, "d"}, directory);
    EXPECT_EQ(result.out, kBanner + "Error: The disc has no audio track to name it by.\n");
    EXPECT_EQ(result.exit_code, 1);
}

// A sheet whose track numbers skip 2 has no track there to give MusicBrainz:
// its library refuses the table, and the run says so.
TEST(IdentityProgram, ASheetSkippingATrackNumberHasNone) {
    const std::string directory = make_temp_directory();
    make_disc(directory, "disc", {"audio:1500", "audio:1500"});
    std::ofstream(directory + "/skip.cue") << "FILE \"disc.bin\" BINARY\n"
                                              "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                              "  TRACK 03 AUDIO\n    INDEX 01 00:20:00\n";
    const ChildResult result = run_korvex_program({directory + "/skip.cue", "d"}, directory);
    EXPECT_EQ(result.out, kBanner + "Error: MusicBrainz's library refused the disc's table of contents.\n");
    EXPECT_EQ(result.exit_code, 1);
}

// The same Enhanced CD from the drive and as a CloneCD image: two audio
// tracks in session 1, the data track at 15900 in session 2, the lead-out at
// 16900. The audio ends 11400 sectors before the data, at 4500 (LBA 4650).
// MusicBrainz: "01" "02" "0000122A" "00000096" "00000960", 97 times
// "00000000". FreeDB, every track to the disc's lead-out: seconds 2, 32,
// 214, digit sums 2+5+7 = 14 = 0x0e, length 227 - 2 = 225 = 0xe1, 3 tracks.
// CTDB: "000008CA" "00001194", 98 times "00000000". AccurateRip: sum
// 0+2250+16900 = 19150 = 0x4ace, weighted 1 + 4500 + 50700 = 55201 = 0xd7a1.
const std::vector<std::string> kEnhancedTracks{"audio:2250:dcp", "audio:2250", "mode1:1000"};
const std::string kEnhancedLines =
    identity_lines("K2K7b2qYmOXrIGzJ5_qE.ZZwXlE-", "1+2+4650+150+2400", 2, "0e00e103", "VeA2uIACfKjoSwRaFPXxEM_Bf6A-",
                   "0:2250:-15900:16900", "002-00004ace-0000d7a1-0e00e103", "e/c/a");

TEST(IdentityProgram, AnEnhancedCdFromTheDriveAndItsImage) {
    const SimulatedDrive drive = simulate_drive(kEnhancedTracks, "track 1 0 2 1\ntrack 2 2250 0 1\nlead-out 1 4500\n"
                                                                 "track 3 15900 4 2\nlead-out 2 16900\n");
    const ChildResult from_drive = run_korvex_on_drive(drive, {"d"});
    EXPECT_EQ(from_drive.out, kBanner + kEnhancedLines);
    EXPECT_EQ(from_drive.exit_code, 0);

    const std::string directory = make_temp_directory();
    const std::string ccd =
        make_disc(directory, "enhanced", {"audio:2250:dcp", "audio:2250", "mode1:1000:session"}, {"--ccd"});
    const ChildResult from_image = run_korvex_program({ccd, "d"}, directory);
    EXPECT_EQ(from_image.out, kBanner + kEnhancedLines);
    EXPECT_EQ(from_image.exit_code, 0);
}

// A data session 100 sectors later than the usual: the audio still counts
// as ending 11400 sectors before it, at 4600 (LBA 4750), not at the first
// session's lead-out. MusicBrainz: "01" "02" "0000128E" "00000096"
// "00000960", 97 times "00000000". FreeDB: seconds 2, 32, 215, digit sums
// 2+5+8 = 15, length 228 - 2 = 226 = 0xe2. CTDB: "000008CA" "000011F8", 98
// times "00000000". AccurateRip: sum 0+2250+17000 = 0x4b32, weighted 1 +
// 4500 + 51000 = 55501 = 0xd8cd.
TEST(IdentityProgram, AnEnhancedCdsAudioEndsBeforeItsDataSession) {
    const SimulatedDrive drive = simulate_drive(kEnhancedTracks, "track 1 0 2 1\ntrack 2 2250 0 1\nlead-out 1 4500\n"
                                                                 "track 3 16000 4 2\nlead-out 2 17000\n");
    const ChildResult result = run_korvex_on_drive(drive, {"t", "d"});
    EXPECT_EQ(result.out, kBanner + kHeader +
                              "01     CDDA  YES      0        2250     00:30\n"
                              "02     CDDA  NO       2250     2250     00:30\n"
                              "03     DATA  NO       16000    1000     00:13\n\n" +
                              identity_lines("Zok1tzLOz2K_krwxkmK8lLw7Hes-", "1+2+4750+150+2400", 2, "0f00e203",
                                             "oJ2lPhCfrfCj5_f_L0NrpXxbE6w-", "0:2250:-16000:17000",
                                             "002-00004b32-0000d8cd-0f00e203", "2/3/b"));
    EXPECT_EQ(result.exit_code, 0);
}

// A mixed-mode disc from the drive: the data track first at 0, audio at 750
// and 2250, the lead-out at 2550. MusicBrainz counts the data track as
// track 1: "01" "03" "00000A8C" "00000096" "00000384" "00000960", 96 times
// "00000000". FreeDB over all three: seconds 2, 12, 32, digit sums 2+3+5 =
// 10, length 36 - 2 = 34 = 0x22. CTDB from the first audio track:
// "000005DC" "00000708", 98 times "00000000". AccurateRip: sum
// 750+2250+2550 = 5550 = 0x15ae, weighted 750 + 4500 + 7650 = 12900 = 0x3264.
TEST(IdentityProgram, ADataTrackFirstFromTheDrive) {
    const SimulatedDrive drive = simulate_drive({"mode1:750", "audio:1500:dcp", "audio:300"},
                                                "track 1 0 4 1\ntrack 2 750 2 1\ntrack 3 2250 0 1\nlead-out 1 2550\n");
    const ChildResult result = run_korvex_on_drive(drive, {"d"});
    EXPECT_EQ(result.out, kBanner + identity_lines("Nley6Vt_PXkGBbuFzMWLr22GTDQ-", "1+3+2700+150+900+2400", 3,
                                                   "0a002203", "Z0kV.7OF2l6FfvP4kQTUMWI.n24-", "-0:750:2250:2550",
                                                   "002-000015ae-00003264-0a002203", "e/a/5"));
    EXPECT_EQ(result.exit_code, 0);
}

} // namespace
