#include "cdrom/cdrom.h"
#include "tests/fake/fake_run.h"

#include <gtest/gtest.h>

namespace {

MsfAddress msf(std::uint32_t minute, std::uint32_t second, std::uint32_t frame) {
    return minute << 16 | second << 8 | frame;
}

TEST(SectorAddress, CountsFromTwoSecondsIn) {
    EXPECT_EQ(msf_to_sector(msf(0, 2, 0)), 0);
    EXPECT_EQ(msf_to_sector(msf(0, 0, 0)), -150);
    EXPECT_EQ(msf_to_sector(msf(0, 4, 0)), 150);
    EXPECT_EQ(msf_to_sector(msf(0, 5, 0)), 225);
    EXPECT_EQ(msf_to_sector(msf(1, 0, 0)), 4350);
    EXPECT_EQ(msf_to_sector(msf(79, 59, 74) | 0xAB000000u), 359849) << "top byte ignored";
    EXPECT_EQ(msf_to_sector(msf(255, 255, 255)), 1166730) << "fields not validated";
}

TEST(Duration, ShowsMinutesAndSecondsOfPlayingTime) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "00:00"},
        {74, "00:00"},
        {75, "00:01"},
        {4499, "00:59"},
        {4500, "01:00"},
        {100 * 4500, "100:00"},
        {330, "00:04"},
        {4294967295u, "954437:10"},
        {4294967295u - 224, "954437:07"},
    };
    for (const auto& [sectors, text] : cases) {
        EXPECT_STREQ(format_duration(sectors), text) << sectors;
    }
    const char* first = format_duration(75);
    format_duration(150);
    EXPECT_STREQ(first, "00:02") << "one buffer, overwritten by each call";
}

TEST(Listing, ShowsTheExampleDisc) {
    insert_example_disc();
    const ChildResult result = run_with_fake({"j:", "t"});
    EXPECT_EQ(result.out, kBanner + kExampleListing);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(drive_closed());
}

struct ListingCase {
    const char* name;
    int first_track, last_track;
    FakeTrack lead_out;
    std::vector<FakeTrack> tracks;
    std::string rows;
    std::vector<int> asked; // the tracks whose entry is requested, in order
};

TEST(Listing, ShowsEveryShapeOfDisc) {
    const ListingCase cases[] = {
        {"first track above 1",
         3,
         5,
         {0, 20, 0, 0},
         {{0, 2, 0, TRACK_CONTROL_COPY_PERMITTED},
          {0, 10, 0, TRACK_CONTROL_DATA | TRACK_CONTROL_COPY_PERMITTED},
          {0, 15, 0, TRACK_CONTROL_PRE_EMPHASIS}},
         "03     CDDA  YES      0        600      00:08\n"
         "04     DATA  YES      600      375      00:05\n"
         "05     CDDA  NO       975      375      00:05\n",
         {3, 4, 5}},
        {"single track", 1, 1, {4, 0, 0, 0}, {{0, 2, 0, 0}}, "01     CDDA  NO       0        17850    03:58\n", {1}},
        {"start before two seconds",
         1,
         2,
         {0, 10, 0, 0},
         {{0, 0, 0, 0}, {0, 2, 0, 0}},
         "01     CDDA  NO       -150     150      00:02\n"
         "02     CDDA  NO       0        600      00:08\n",
         {1, 2}},
        {"a track after its successor",
         1,
         3,
         {0, 30, 0, 0},
         {{0, 2, 0, 0}, {0, 20, 0, 0}, {0, 19, 74, 0}},
         "01     CDDA  NO       0        1350     00:18\n"
         "02     CDDA  NO       1350     -1       954437:10\n"
         "03     CDDA  NO       1349     751      00:10\n",
         {1, 2, 3}},
        {"over 100 minutes",
         1,
         2,
         {110, 0, 0, 0},
         {{0, 2, 0, 0}, {0, 3, 0, 0}},
         "01     CDDA  NO       0        75       00:01\n"
         "02     CDDA  NO       75       494775   109:57\n",
         {1, 2}},
        {"first track above last", 5, 4, {0, 10, 0, 0}, {}, "", {}},
        {"claims a track 0",
         0,
         2,
         {0, 20, 0, 0},
         {{0, 0, 0, TRACK_CONTROL_COPY_PERMITTED}, {0, 2, 0, TRACK_CONTROL_COPY_PERMITTED}, {0, 10, 0, 0}},
         "01     CDDA  YES      0        600      00:08\n"
         "02     CDDA  NO       600      750      00:10\n",
         {1, 2}}, // no slot for a track 0: asked from track 1 on
    };
    for (const ListingCase& c : cases) {
        fake_set_disc(c.first_track, c.last_track, c.lead_out.minute, c.lead_out.second, c.lead_out.frame,
                      c.tracks.data(), static_cast<int>(c.tracks.size()));
        const ChildResult result = run_with_fake({"j:", "t"});
        EXPECT_EQ(result.out, kBanner + kHeader + c.rows) << c.name;
        EXPECT_EQ(result.exit_code, 0) << c.name;
        // One request per listed track, never one for a track without a slot.
        std::vector<int> requested;
        for (const RecordedCall& call : requests_made()) {
            if (call.category == kGetAudioTrack.category && call.function == kGetAudioTrack.function) {
                requested.push_back(call.parm[4]);
            }
        }
        EXPECT_EQ(requested, c.asked) << c.name;
    }
}

TEST(TrackTable, AFailedTrackRequestStopsTheRunAtThatTrack) {
    insert_example_disc();
    fake_fail(kGetAudioTrack.category, kGetAudioTrack.function, 2, 21);
    const ChildResult result = run_with_fake({"j:", "t"});
    EXPECT_EQ(result.out, kBanner + "sys0021: IOCD_GETAUDIOTRACK error\n"
                                    "Error: Could not get audio CD track (2) info.\n");
    EXPECT_EQ(result.exit_code, 1);
    const std::vector<RecordedCall> made = requests_made();
    ASSERT_EQ(made.size(), 5u) << "no request above track 2";
    EXPECT_EQ(made.back().parm[4], 2);
    EXPECT_FALSE(drive_closed());
}

// The driver's answers in a table block of last_track + 2 entries.
std::vector<TrackEntry> table_of(const std::vector<std::pair<MsfAddress, std::uint8_t>>& tracks) {
    std::vector<TrackEntry> table(tracks.size() + 2);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        store_le32(table[i].start, tracks[i].first);
        table[i].control = tracks[i].second;
    }
    return table;
}

TEST(GrabExtent, CoversExactlyTheSectorsTheListingCounts) {
    std::vector<TrackEntry> entries = table_of(
        {{msf(0, 2, 0), TRACK_CONTROL_COPY_PERMITTED}, {msf(0, 5, 0), 0}, {msf(0, 9, 30), TRACK_CONTROL_DATA}});
    const TrackTable table = entries.data();
    DiscInfo disc{1, 3, {}};
    store_le32(disc.lead_out, msf(0, 12, 0));
    const GrabExtent inner = grab_extent(2, table, SessionEnds{}, disc);
    EXPECT_EQ(inner.first_sector, 225);
    EXPECT_EQ(inner.end_sector, 555) << "330 sectors, as listed";
    const GrabExtent last = grab_extent(3, table, SessionEnds{}, disc);
    EXPECT_EQ(last.first_sector, 555);
    EXPECT_EQ(last.end_sector, 750) << "the last track runs up to the lead-out: 195 sectors, as listed";
}

// Three sessions: tracks 1 and 2 up to a lead-out at sector 2000, track 3
// up to one at 14000, tracks 4 and 5 up to the disc's at 30000. A track's
// session runs from its first track's start to its lead-out.
TEST(GrabExtent, TheSessionOfATrackRunsFromItsFirstTrackToItsLeadOut) {
    const std::vector<std::uint32_t> starts{0, 1000, 13400, 25000, 27000};
    std::vector<std::pair<MsfAddress, std::uint8_t>> tracks;
    for (const std::uint32_t start : starts) {
        const std::uint32_t frames = start + 150;
        tracks.emplace_back(msf(frames / 4500, frames / 75 % 60, frames % 75), 0);
    }
    std::vector<TrackEntry> entries = table_of(tracks);
    DiscInfo disc{1, 5, {}};
    store_le32(disc.lead_out, msf(6, 42, 0)); // sector 30000: 30150 frames
    SessionEnds ends{};
    ends.lead_out[2] = 2000;
    ends.lead_out[3] = 14000;
    const struct {
        std::uint32_t track;
        std::int32_t first, end;
    } cases[] = {{1, 0, 2000}, {2, 0, 2000}, {3, 13400, 14000}, {4, 25000, 30000}, {5, 25000, 30000}};
    for (const auto& c : cases) {
        const GrabExtent session = session_extent(c.track, entries.data(), ends, disc);
        EXPECT_EQ(session.first_sector, c.first) << "track " << c.track;
        EXPECT_EQ(session.end_sector, c.end) << "track " << c.track;
    }
}

// An Enhanced CD: two audio tracks in the first session, whose lead-out
// begins at 00:32:00 (sector 2250), and a data track in the second at 03:02:00.
TEST(Listing, EndsTheLastTrackOfASessionAtItsLeadOut) {
    const FakeTrack tracks[] = {{0, 2, 0, TRACK_CONTROL_COPY_PERMITTED}, {0, 12, 0, 0}, {3, 2, 0, TRACK_CONTROL_DATA}};
    fake_set_disc(1, 3, 3, 32, 0, tracks, 3);
    fake_drive.session_ends[1][1] = 32; // 00:32:00, little-endian frame, second, minute
    const ChildResult result = run_with_fake({"j:", "t"});
    EXPECT_EQ(result.out,
              kBanner + kHeader +
                  "01     CDDA  YES      0        750      00:10\n"
                  "02     CDDA  NO       750      1500     00:20\n" // not 12750, up to the next session's track
                  "03     DATA  NO       13500    2250     00:30\n");
    EXPECT_EQ(result.exit_code, 0);
    // One request, for the first session: the second is the last.
    int asked = 0;
    for (const RecordedCall& call : requests_made()) {
        asked += call.category == IOCTL_CDROMAUDIO && call.function == CDROMAUDIO_GETSESSIONEND ? 1 : 0;
    }
    EXPECT_EQ(asked, 1) << "the second session is the last: nothing more to ask";
}

// A disc image whose sheet skips a number: the driver has no track 2. The
// listing leaves the number out, track 1 runs up to track 3, and there is no
// track 2 to copy. Track 4 begins the second session: track 3, the last of
// the first, ends at that session's lead-out.
TEST(Listing, LeavesOutANumberTheDiscHasNoTrackOf) {
    const FakeTrack tracks[] = {
        {0, 2, 0, TRACK_CONTROL_COPY_PERMITTED}, {0, 5, 0, 0}, {0, 9, 30, 0}, {3, 2, 0, TRACK_CONTROL_DATA}};
    fake_set_disc(1, 4, 3, 32, 0, tracks, 4);
    fake_fail(kGetAudioTrack.category, kGetAudioTrack.function, 2, CDROM_NO_SUCH_TRACK);
    fake_drive.session_ends[1][1] = 32; // 00:32:00, sector 2250
    const ChildResult listed = run_with_fake({"j:", "t"});
    EXPECT_EQ(listed.out, kBanner + kHeader +
                              "01     CDDA  YES      0        555      00:07\n"
                              "03     CDDA  NO       555      1695     00:22\n"
                              "04     DATA  NO       13500    2250     00:30\n");
    EXPECT_EQ(listed.exit_code, 0);
    std::vector<int> asked;
    for (const RecordedCall& call : requests_made()) {
        if (call.category == kGetSessionEnd.category && call.function == kGetSessionEnd.function) {
            asked.push_back(call.parm[4]);
        }
    }
    EXPECT_EQ(asked, std::vector<int>{1}) << "the second session is the last: nothing more to ask";
    const ChildResult copied = run_with_fake({"j:", "g", "2"});
    EXPECT_EQ(copied.out, kBanner + "Error: The track (2) you tried to grab doesn't exist.\n");
    EXPECT_EQ(copied.exit_code, 1);
}

// A disc's first and last track are on it: a driver that says it has no
// track of either number has failed the request.
TEST(TrackTable, NoFirstOrLastTrackStopsTheRun) {
    for (const std::uint32_t occurrence : {1u, 3u}) {
        insert_example_disc();
        fake_fail(kGetAudioTrack.category, kGetAudioTrack.function, occurrence, CDROM_NO_SUCH_TRACK);
        const ChildResult result = run_with_fake({"j:", "t"});
        EXPECT_EQ(result.out,
                  kBanner + "Error: Could not get audio CD track (" + std::to_string(occurrence) + ") info.\n");
        EXPECT_EQ(result.exit_code, 1);
    }
}

// A driver that puts the first session's end before its first track's
// start (00:01:00, sector -75) tells no sessions: the tracks run on to the next.
TEST(Listing, ASessionEndBeforeTheSessionsStartIsIgnored) {
    const FakeTrack tracks[] = {{0, 2, 0, TRACK_CONTROL_COPY_PERMITTED}, {0, 12, 0, 0}, {3, 2, 0, TRACK_CONTROL_DATA}};
    fake_set_disc(1, 3, 3, 32, 0, tracks, 3);
    fake_drive.session_ends[1][1] = 1; // 00:01:00
    const ChildResult result = run_with_fake({"j:", "t"});
    EXPECT_EQ(result.out, kBanner + kHeader +
                              "01     CDDA  YES      0        750      00:10\n"
                              "02     CDDA  NO       750      12750    02:50\n"
                              "03     DATA  NO       13500    2250     00:30\n");
    EXPECT_EQ(result.exit_code, 0);
}

TEST(GrabExtent, OnlyTracksOnTheDiscPassTheCheck) {
    const ChildResult result = run_in_child([] {
        // The driver's answers for tracks 1 to 10, each a track on the disc.
        std::vector<TrackEntry> entries(12);
        const TrackTable table = entries.data();
        DiscInfo disc{3, 10, {}};
        const std::uint32_t tracks[] = {0, 1, 2, 3, 10, 11, 255, 256, 4294967295u};
        for (const std::uint32_t track : tracks) {
            std::printf("%u:%d\n", track, check_grab_track(track, disc, table) ? 1 : 0);
        }
        DiscInfo zero{0, 2, {}};
        std::printf("zero:%d\n", check_grab_track(0, zero, table) ? 1 : 0);
        DiscInfo empty{5, 4, {}};
        std::printf("empty:%d\n", check_grab_track(4, empty, table) || check_grab_track(5, empty, table) ? 1 : 0);
        return 0;
    });
    auto line = [](const std::string& n) { return "Error: The track (" + n + ") you tried to grab doesn't exist.\n"; };
    EXPECT_EQ(result.out, line("0") + "0:0\n" + line("1") + "1:0\n" + line("2") + "2:0\n" + "3:1\n" + "10:1\n" +
                              line("11") + "11:0\n" + line("255") + "255:0\n" + line("256") + "256:0\n" + line("-1") +
                              "4294967295:0\n" + line("0") + "zero:0\n" + line("4") + line("5") + "empty:0\n");
}

} // namespace
