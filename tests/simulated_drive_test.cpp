// The real program on the simulated CD drive: the drive path from the open
// to the copy, through libcdio and the kernel's interface as it sees them.
#include "platform/disc_arithmetic.h"
#include "tests/disc_images.h"
#include "tests/expected_text.h"
#include "tests/listing_rows.h"
#include "tests/posix/system.h"
#include "tests/simulated_drive.h"

#include <gtest/gtest.h>

#include <filesystem>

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
        EXPECT_EQ(data.size(), static_cast<std::size_t>(c.sectors) * CDROM_RAW_SECTOR_BYTES) << c.track;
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

// What the open finds: each knob of the drive, with the program's line and
// exit status for it.
TEST(SimulatedDrive, OpenReportsTheDrivesState) {
    const std::string listed = kBanner + kPlainListing;
    const std::string not_ready = kBanner + "Drive " + kDrivePath + " is not ready.\n";
    const std::string invalid = kBanner + "Drive " + kDrivePath + " is invalid.\n";
    const struct {
        const char* knobs;
        std::string out;
        int exit_code;
    } cases[] = {
        {"no-disc\n", not_ready, 3},
        {"tray-open\n", not_ready, 3},
        {"becoming-ready 2\n", listed, 0}, // waited for
        {"mounted\n", kBanner + "Drive " + kDrivePath + " is currently locked by another process.\n", 3},
        {"busy-ms 200\n", listed, 0}, // a momentary exclusive probe by someone else
        {"denied\n", kBanner + "error 5 opening drive " + kDrivePath + "\n" + kDrivePath + ": permission denied\n", 3},
        {"denied\ngroup 24\n",
         kBanner + "error 5 opening drive " + kDrivePath + "\n" + kDrivePath +
             ": permission denied: a user needs to be in group '" + group_name(24) + "', which owns it\n",
         3},
        {"node sg\n", invalid + kDrivePath + ": not a CD drive\n", 3},            // a SCSI generic node
        {"node disk\nmounted\n", invalid + kDrivePath + ": not a CD drive\n", 3}, // a mounted disk partition
        {"open-no-medium\n", not_ready, 3},                                       // ENOMEDIUM from the open itself
    };
    for (const auto& c : cases) {
        // The drive's clock runs on at each sleep: the waits take no real time.
        const SimulatedDrive drive = simulate_drive(kPlainTracks, kPlainToc + c.knobs + "virtual-clock\n");
        const ChildResult result = run_korvex_on_drive(drive, {"t"});
        EXPECT_EQ(result.out, c.out) << c.knobs;
        EXPECT_EQ(result.exit_code, c.exit_code) << c.knobs;
    }
}

// The waits end where they should: a drive not ready for 45 s is asked at
// 0, 0.25, ... 30 s, 121 times, then given up; an exclusive open refused
// for 0.6 s is tried at 0, 0.05, ... 0.5 s, 11 times, then called locked;
// a drive without a disc is not waited for.
TEST(SimulatedDrive, ADriveThatStaysNotReadyOrBusyFailsAfterItsWait) {
    const struct {
        const char* knobs;
        std::string out;
        const char* count;
        long long asked;
    } cases[] = {
        {"becoming-ready 45\n", kBanner + "Drive " + kDrivePath + " is not ready.\n", "commands", 121},
        {"busy-ms 600\n", kBanner + "Drive " + kDrivePath + " is currently locked by another process.\n", "busy-opens",
         11},
        // No disc and an open tray are not waited for: asked once.
        {"no-disc\n", kBanner + "Drive " + kDrivePath + " is not ready.\n", "commands", 1},
        {"tray-open\n", kBanner + "Drive " + kDrivePath + " is not ready.\n", "commands", 1},
    };
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(kPlainTracks, kPlainToc + c.knobs + "virtual-clock\n");
        const ChildResult result = run_korvex_on_drive(drive, {"t"});
        EXPECT_EQ(result.out, c.out) << c.knobs;
        EXPECT_EQ(result.exit_code, 3) << c.knobs;
        EXPECT_EQ(drive_count(drive, c.count), c.asked) << c.knobs;
    }
}

// Copies of track 2 (sectors 1500 to 3750) from drives that misbehave: the
// copy is whole where the drive can give it, else the read's own status.
TEST(SimulatedDrive, CopiesThroughWhatTheDriveAllows) {
    const struct {
        const char* knobs;
        long long read_commands;
    } cases[] = {
        {"", 84}, // 83 reads of 27 and one of 9
        // The failing read of 27 moves 19; sector 1600 alone, then the 7
        // left of that request: 84 + 2.
        {"marginal-error 1600\n", 86},
        {"short-transfer 20\n", 167}, // each 27 in two commands, the 9 in one
        // 20 frames and 960 bytes of the 21st: the 21st asked again.
        {"partial-transfer 48000\n", 167},
        // 27 and 13 refused; then reads of 6, 6, 6, 6, 3 for each request of 27, of 6, 3 for the last
        {"longest-command 10\n", 419},
        {"speed 52\n", 84},
        // A failed command's residue claims the whole transfer: the same
        // reads, the sector at fault told by the sense data alone.
        {"longest-command 10\nno-residue-on-error\n", 419},
        {"marginal-error 1600\nno-residue-on-error\n", 86},
        // Without SG_IO every read goes through libcdio, in the same commands.
        {"no-sg-io\n", 84},
        {"no-sg-io-einval\n", 84},
        // The adapter fails 27 and 13 before the drive sees them: 419 less 2.
        {"adapter-longest 10\n", 417},
    };
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(kPlainTracks, kPlainToc + c.knobs);
        const ChildResult result = run_korvex_on_drive(drive, {"g", "2"});
        EXPECT_EQ(result.exit_code, 0) << c.knobs << result.out;
        EXPECT_TRUE(wave_data(drive, 2) == bin_sectors(drive, 1500, 2250)) << c.knobs;
        EXPECT_EQ(drive_count(drive, "read-commands"), c.read_commands) << c.knobs;
    }
}

// Each failing copy keeps the requests read before the fault, byte for
// byte: three of 27 sectors, 1500 to 1580, then the error line of the
// request of 27 from 1581 with its 19 sectors before 1600, and a line of
// the sector and what the drive said of it.
TEST(SimulatedDrive, AFailingReadGivesTheDrivesStatus) {
    const std::string medium_error = "Error: Read 44688 bytes.\n\nsys23: IOCD_READ_LONG error\n"
                                     "Sector 1600: the drive says medium error, unrecovered read error (sense "
                                     "3/11/00)\n";
    const struct {
        const char* knobs;
        std::string error;
        long long failed_commands;
        long kept; // sectors of the track in the copy
    } cases[] = {
        // The failing read of 27 moves sectors 1581 to 1599 before the error
        // and names 1600, which fails again alone: 2 failed commands.
        {"medium-error 1600\n", medium_error, 2, 81},
        {"medium-error 1600\nno-residue-on-error\n", medium_error, 2, 81},
        // Where the drive names no sector, halving finds it: 27 from 1581
        // fails, 13 read; 14 and 7 from 1594 fail, 3 read; 4 from 1597
        // fails, 2 read; 2 from 1599 fails, 1 read; 1600 alone fails: 6.
        {"medium-error 1600\nunnamed-errors\n", medium_error, 6, 81},
        // An INFORMATION field the drive does not mark valid names nothing,
        // whatever it holds (here 1601, which would take 1600 as read).
        {"medium-error 1600\ninvalid-information\n", medium_error, 6, 81},
        {"medium-error 1600\ninvalid-information\nno-residue-on-error\n", medium_error, 6, 81},
        // A sector named past the command's end names nothing either: the
        // same halving, each failing read naming the sector after its own.
        {"medium-error 1600\ninformation-past-command\n", medium_error, 6, 81},
        {"medium-error 1600\ninformation-past-command\nno-residue-on-error\n", medium_error, 6, 81},
        // Descriptor-format sense data names 1600 as the fixed format does,
        // and names nothing where it is not valid or lies past 32 bits.
        {"medium-error 1600\ndescriptor-sense\n", medium_error, 2, 81},
        {"medium-error 1600\ndescriptor-sense\nno-residue-on-error\n", medium_error, 2, 81},
        {"medium-error 1600\ndescriptor-sense\ninvalid-information\n", medium_error, 6, 81},
        {"medium-error 1600\ndescriptor-sense\nwide-information\n", medium_error, 6, 81},
        // Through libcdio, which tells no sector and no residue: halving as
        // for unnamed errors, the drive's sense data not seen.
        {"medium-error 1600\nno-sg-io\n",
         "Error: Read 44688 bytes.\n\nsys23: IOCD_READ_LONG error\nSector 1600: the read through libcdio fails, "
         "without sense data\n",
         6, 81},
        // GOOD with nothing moved from 1600 on: the 19 before it, then the
        // reads of 8, 4, 2 and 1 from 1600 that move nothing; no command
        // failed, the read did.
        {"empty-read 1600\n",
         "Error: Read 44688 bytes.\n\nsys23: IOCD_READ_LONG error\nSector 1600: the drive says the read is good, "
         "yet delivers nothing\n",
         0, 81},
        // 486 frames in 18 requests; the next, 1986 to 2012, moves 14 before
        // the tray opens, but a not-ready drive names no sector, so none are
        // kept.
        {"tray-opens-after 500\n",
         "Error: Read 0 bytes.\n\nsys21: IOCD_READ_LONG error\nSectors 1986 to 2012: the drive says not ready, "
         "medium not present - tray open (sense 2/3A/02)\n",
         1, 486},
        // The kernel's own ENOMEDIUM, the drive not asked, for the request
        // after 19 of 27 (513 frames), 2013 to 2039: not ready as well.
        {"no-medium-after 500\n",
         "Error: Read 0 bytes.\n\nsys21: IOCD_READ_LONG error\nSectors 2013 to 2039: the system fails the "
         "command: No medium found\n",
         0, 513},
    };
    for (const auto& c : cases) {
        const SimulatedDrive drive = simulate_drive(kPlainTracks, kPlainToc + c.knobs);
        // A lost guard would read on forever: 20 s is ample.
        const ChildResult result = run_korvex_on_drive(drive, {"g", "2"}, {20, 0});
        EXPECT_NE(result.out.find(c.error), std::string::npos) << c.knobs << result.out;
        EXPECT_EQ(result.exit_code, 1) << c.knobs;
        EXPECT_EQ(drive_count(drive, "failed-commands"), c.failed_commands) << c.knobs;
        EXPECT_TRUE(wave_data(drive, 2) == bin_sectors(drive, 1500, c.kept)) << c.knobs << " copied other bytes";
    }
}

// Three sessions from a drive whose full TOC names no lead-out: each is put
// before the next session's start, 11400 sectors before the second and 6900
// before the third.
TEST(SimulatedDrive, PlacesEachLeadOutBeforeTheNextSessionsStart) {
    const SimulatedDrive drive = simulate_drive({"audio:1500", "audio:1500", "mode1:1000"},
                                                "track 1 0 0 1\nlead-out 1 1500\ntrack 2 12900 0 2\nlead-out 2 14400\n"
                                                "track 3 21300 4 3\nlead-out 3 22300\nno-lead-out-points\n");
    EXPECT_EQ(run_korvex_on_drive(drive, {"t"}).out, kBanner + kHeader +
                                                         "01     CDDA  NO       0        1500     00:20\n"
                                                         "02     CDDA  NO       12900    1500     00:20\n"
                                                         "03     DATA  NO       21300    1000     00:13\n");
    EXPECT_EQ(run_korvex_on_drive(drive, {"g", "2"}).exit_code, 0);
    EXPECT_TRUE(wave_data(drive, 2) == bin_sectors(drive, 1500, 1500));
}

// A mixed-mode disc, a data track and then audio: every track comes off the
// drive as the BIN holds it, the data track as its raw sectors (sync and
// headers included), and as the same disc's image gives it.
TEST(SimulatedDrive, CopiesAMixedModeDiscAsItsImageDoes) {
    const std::vector<std::string> tracks{"mode1:750", "audio:1500:dcp", "audio:300"};
    const SimulatedDrive drive =
        simulate_drive(tracks, "track 1 0 4 1\ntrack 2 750 2 1\ntrack 3 2250 0 1\nlead-out 1 2550\n");
    EXPECT_EQ(run_korvex_on_drive(drive, {"t"}).out, kBanner + kHeader +
                                                         "01     DATA  NO       0        750      00:10\n"
                                                         "02     CDDA  YES      750      1500     00:20\n"
                                                         "03     CDDA  NO       2250     300      00:04\n");
    const std::string image_copies = drive.directory + "/image";
    ASSERT_TRUE(std::filesystem::create_directory(image_copies));
    const struct {
        int track;
        long start, sectors;
    } cases[] = {{1, 0, 750}, {2, 750, 1500}, {3, 2250, 300}};
    for (const auto& c : cases) {
        const std::string track = std::to_string(c.track);
        EXPECT_EQ(run_korvex_on_drive(drive, {"g", track}).exit_code, 0) << track;
        EXPECT_TRUE(wave_data(drive, c.track) == bin_sectors(drive, c.start, c.sectors)) << "track " << track;
        EXPECT_EQ(run_korvex_program({drive.directory + "/disc.cue", "g", track}, image_copies).exit_code, 0);
        EXPECT_TRUE(read_file(drive.directory + "/Track" + track + ".Wav") ==
                    read_file(image_copies + "/Track" + track + ".Wav"))
            << "track " << track << " differs from the image's copy";
    }
}

// A drive that cannot read data sectors raw says so, after the one command:
// a sector of the wrong mode is not searched for as a bad one would be.
TEST(SimulatedDrive, ADataTrackTheDriveCannotReadRawIsAReadFault) {
    const SimulatedDrive drive =
        simulate_drive({"audio:300", "mode1:200"}, "track 1 0 0 1\ntrack 2 300 4 1\nlead-out 1 500\nno-raw-data\n");
    const ChildResult refused = run_korvex_on_drive(drive, {"g", "2"});
    EXPECT_NE(refused.out.find("Error: Read 0 bytes.\n\nsys30: IOCD_READ_LONG error\nSector 300: the drive says "
                               "illegal request, illegal mode for this track (sense 5/64/00)\n"),
              std::string::npos)
        << refused.out;
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(drive_count(drive, "failed-commands"), 1); // the read of 27 from sector 300, not halved to 1
}

// A read request sends the read and nothing else: two copies that differ by
// 42 reads differ by 42 ioctls, also where the node takes no SG_IO and the
// reads go through libcdio (it is not tried again for each read).
TEST(SimulatedDrive, AReadRequestSendsOnlyTheRead) {
    for (const char* knobs : {"", "no-sg-io\n"}) {
        const SimulatedDrive drive = simulate_drive(kPlainTracks, kPlainToc + knobs);
        ASSERT_EQ(run_korvex_on_drive(drive, {"g", "2"}).exit_code, 0) << knobs;
        const long long two = drive_count(drive, "ioctls");
        ASSERT_EQ(run_korvex_on_drive(drive, {"g", "3"}).exit_code, 0) << knobs;
        const long long three = drive_count(drive, "ioctls");
        EXPECT_EQ(two - three, 42) << knobs; // 84 reads for track 2, 42 for track 3
    }
}

// An Enhanced CD: two audio tracks in the first session, whose lead-out
// begins at sector 4500, and a data track in the second, 11400 sectors on.
// The drive's BIN holds the tracks' sectors without the gap.
const std::vector<std::string> kEnhancedTracks{"audio:2250:dcp", "audio:2250", "mode1:1000"};
const std::string kEnhancedToc = "track 1 0 2 1\ntrack 2 2250 0 1\nlead-out 1 4500\n";

// From the drive's full TOC, here with a gap 100 sectors longer than the
// usual; and, from a drive without one or whose full TOC puts the first
// session's lead-out before its last track (at 2000), by the usual gap
// before the start of the last session.
TEST(SimulatedDrive, ListsAndCopiesAnEnhancedCdSessionBySession) {
    const struct {
        std::string knobs;
        std::string data_row;
    } cases[] = {
        {"track 3 16000 4 2\nlead-out 2 17000\n", "03     DATA  NO       16000    1000     00:13\n"},
        {"track 3 15900 4 2\nlead-out 2 16900\nno-full-toc\n", "03     DATA  NO       15900    1000     00:13\n"},
        {"track 3 15900 4 2\nlead-out 2 16900\na2 1 2000\n", "03     DATA  NO       15900    1000     00:13\n"},
        // Bytes past the full TOC's length are not read as descriptors.
        {"track 3 16000 4 2\nlead-out 2 17000\ntoc-trailing-bytes\n",
         "03     DATA  NO       16000    1000     00:13\n"},
    };
    for (const auto& [knobs, data_row] : cases) {
        const SimulatedDrive drive = simulate_drive(kEnhancedTracks, kEnhancedToc + knobs);
        const ChildResult listed = run_korvex_on_drive(drive, {"t"});
        EXPECT_EQ(listed.out, kBanner + kHeader +
                                  "01     CDDA  YES      0        2250     00:30\n"
                                  "02     CDDA  NO       2250     2250     00:30\n" +
                                  data_row)
            << knobs;
        const struct {
            int track;
            long bin_first, sectors;
        } copies[] = {{2, 2250, 2250}, {3, 4500, 1000}};
        for (const auto& c : copies) {
            const ChildResult copied = run_korvex_on_drive(drive, {"g", std::to_string(c.track)});
            EXPECT_EQ(copied.exit_code, 0) << knobs << copied.out;
            EXPECT_TRUE(wave_data(drive, c.track) == bin_sectors(drive, c.bin_first, c.sectors))
                << knobs << " track " << c.track;
        }
    }
}

// A full TOC that names a lead-out of a session past the disc's last (here
// of session 200 on a disc of two) is not taken: the sessions come from the
// last session's start, 16000, the first ending 11400 before it at 4600, so
// track 2 runs 2350 sectors rather than the full TOC's 2250.
TEST(SimulatedDrive, AFullTocNamingASessionPastTheLastIsNotTaken) {
    const SimulatedDrive drive = simulate_drive(
        kEnhancedTracks, kEnhancedToc + "track 3 16000 4 2\nlead-out 2 17000\nstray-lead-out 200 20000\n");
    EXPECT_EQ(run_korvex_on_drive(drive, {"t"}).out, kBanner + kHeader +
                                                         "01     CDDA  YES      0        2250     00:30\n"
                                                         "02     CDDA  NO       2250     2350     00:31\n"
                                                         "03     DATA  NO       16000    1000     00:13\n");
}

} // namespace
