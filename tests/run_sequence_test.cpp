#include "tests/fake/fake_run.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void expect_requests(const std::vector<Request>& expected) {
    const std::vector<RecordedCall> made = requests_made();
    ASSERT_EQ(made.size(), expected.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].category, expected[i].category) << "request " << i;
        EXPECT_EQ(made[i].function, expected[i].function) << "request " << i;
    }
}

TEST(RunSequence, WithNoActionSurveysTheDiscAndClosesTheDrive) {
    insert_example_disc();
    const ChildResult result = run_with_fake({"j:", "x"});
    EXPECT_EQ(result.out, kBanner);
    EXPECT_EQ(result.exit_code, 0);
    const CallLog& log = call_log();
    ASSERT_GE(log.count, 1u);
    EXPECT_EQ(log.calls[0].kind, CallKind::open);
    EXPECT_STREQ(log.calls[0].name, "j:");
    // Open if it exists; DASD, write-through, fail on error, not inherited,
    // deny read and write to others, read-only: the bits as DosOpen takes them.
    EXPECT_EQ(log.calls[0].open_flags, 0x0001u);
    EXPECT_EQ(log.calls[0].open_mode, 0xE090u);
    // The session request of track 1, refused: a disc of one session.
    expect_requests(
        {kGetDriver, kResetDrive, kGetAudioDisk, kGetAudioTrack, kGetAudioTrack, kGetAudioTrack, kGetSessionEnd});
    EXPECT_TRUE(drive_closed());
}

// Each request's packets as handed to the driver, with the user's signature.
TEST(RunSequence, HandsTheDriverByteExactPackets) {
    insert_example_disc();
    // Track 1, 225 sectors: 8 reads of 27 sectors and one of 9.
    const ChildResult accepted = run_with_fake({"j:", "i", "cD0x", "g", "1"}, make_temp_directory());
    ASSERT_EQ(accepted.exit_code, 0) << accepted.out;
    const CallLog& log = call_log();
    struct Expected {
        std::uint32_t parm_length;
        bool data_null;
        std::uint32_t data_length;
    };
    std::vector<Expected> expected = {{4, false, 4}, {4, true, 0},  {4, false, 6}, {5, false, 5},
                                      {5, false, 5}, {5, false, 5}, {5, false, 4}};
    expected.insert(expected.end(), 9, Expected{14, false, 27 * CDROM_RAW_SECTOR_BYTES});
    std::uint32_t ioctl = 0;
    for (std::uint32_t i = 0; i < log.count; ++i) {
        const RecordedCall& call = log.calls[i];
        if (call.kind != CallKind::ioctl) {
            continue;
        }
        ASSERT_LT(ioctl, expected.size());
        const Expected& e = expected[ioctl++];
        EXPECT_EQ(std::memcmp(call.parm, "cD0x", 4), 0) << "request " << ioctl;
        if (call.function == kGetAudioTrack.function && call.category == kGetAudioTrack.category) {
            EXPECT_EQ(call.parm[4], ioctl - 3) << "the track number follows the signature";
        }
        if (call.function == kGetSessionEnd.function && call.category == kGetSessionEnd.category) {
            EXPECT_EQ(call.parm[4], 1) << "the session of track 1";
        }
        EXPECT_EQ(call.parm_max, e.parm_length) << "request " << ioctl;
        EXPECT_EQ(call.parm_in, e.parm_length) << "request " << ioctl;
        EXPECT_EQ(call.data_null, e.data_null) << "request " << ioctl;
        EXPECT_EQ(call.data_max, e.data_length) << "request " << ioctl;
        EXPECT_EQ(call.data_in, e.data_length) << "request " << ioctl;
    }
    EXPECT_EQ(ioctl, expected.size());
}

struct OpenFailure {
    APIRET status;
    const char* reason; // what the driver says of the failure, or nullptr
    std::string lines;
};

TEST(RunSequence, AFailedOpenPrintsItsLineAndEndsWithStatus3) {
    const OpenFailure cases[] = {
        {15, nullptr, "Drive j: is invalid.\n"},
        {21, nullptr, "Drive j: is not ready.\n"},
        {32, nullptr, "Drive j: is currently locked by another process.\n"},
        {65, nullptr, "Drive j: is a network drive.\n"},
        {5, nullptr, "error 5 opening drive j:\n"},
        {110, nullptr, "error 110 opening drive j:\n"},
        // A reason goes on a line of its own after the first.
        {15, "disc.cue:7: no file \"b.wav\" beside the sheet",
         "Drive j: is invalid.\ndisc.cue:7: no file \"b.wav\" beside the sheet\n"},
        {11, "disc.cue:3: \"a.flac\" is FLAC audio",
         "error 11 opening drive j:\ndisc.cue:3: \"a.flac\" is FLAC audio\n"},
        {15, "", "Drive j: is invalid.\n"},
    };
    for (const OpenFailure& c : cases) {
        insert_example_disc();
        fake_drive.open_status = c.status;
        fake_drive.open_reason = c.reason;
        const ChildResult result = run_with_fake({"j:\\music", "t", "g", "1"});
        EXPECT_EQ(result.out, kBanner + c.lines) << "status " << c.status;
        EXPECT_EQ(result.exit_code, 3) << "status " << c.status;
        EXPECT_TRUE(requests_made().empty()) << "status " << c.status;
    }
}

struct RequestFailure {
    Request request;
    APIRET status;
    std::string lines;
    std::size_t requests; // made in all, the failing one included
};

TEST(RunSequence, AFailedRequestPrintsTwoLinesAndEndsWithStatus1) {
    const RequestFailure cases[] = {
        {kGetDriver, 21, "sys0021: IOCD_GETDRIVER error\nError: Could not find CDROM-driver.\n", 1},
        {kGetDriver, 12345, "sys12345: IOCD_GETDRIVER error\nError: Could not find CDROM-driver.\n", 1},
        {kResetDrive, 21, "sys0021: IOCD_RESETDRIVE error\nError: Could not reset CD-ROM.\n", 2},
        {kGetAudioDisk, 3, "sys0003: IOCD_GETAUDIODISK error\nError: Could not get audio CD track info.\n", 3},
    };
    for (const RequestFailure& c : cases) {
        insert_example_disc();
        fake_fail(c.request.category, c.request.function, 1, c.status);
        const ChildResult result = run_with_fake({"j:", "t", "g", "1"});
        EXPECT_EQ(result.out, kBanner + c.lines);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(requests_made().size(), c.requests) << c.lines;
        EXPECT_FALSE(drive_closed()) << c.lines;
    }
}

} // namespace
