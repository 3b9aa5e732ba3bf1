// The one check of a disc's layout, which drives, sheets and NRG images all
// pass through, asked directly with layouts no generated image makes.
#include "platform/posix/model/open_drive.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

struct Track {
    std::int32_t start;
    std::uint8_t session;
};

// Tracks numbered from `first`, the sessions' lead-outs in order; the last
// one is the disc's.
DiscLayout layout_of(int first, std::initializer_list<Track> tracks, std::initializer_list<std::int32_t> lead_outs) {
    DiscLayout layout{};
    layout.first_track = static_cast<std::uint8_t>(first);
    int t = first;
    for (const Track& track : tracks) {
        layout.tracks[t++] = TrackLayout{track.start, 0, track.session};
    }
    layout.last_track = static_cast<std::uint8_t>(t - 1);
    for (const std::int32_t lead_out : lead_outs) {
        layout.session_lead_out[++layout.sessions] = lead_out;
    }
    layout.lead_out = layout.session_lead_out[layout.sessions];
    return layout;
}

TEST(DiscLayoutCheck, TakesADiscAsItCanBeAndSaysWhatIsWrongOtherwise) {
    struct Case {
        DiscLayout layout;
        std::string reason; // "" for a layout that is taken
    };
    const Case cases[] = {
        {layout_of(1, {{0, 1}, {1500, 1}}, {4500}), ""},
        {layout_of(3, {{0, 1}}, {75}), ""},
        // The longest disc a disc address can name: 255 minutes less the pregap.
        {layout_of(1, {{0, 1}}, {1147350}), ""},
        {layout_of(1, {{0, 1}}, {1147351}), "is longer than a disc can be"},
        {layout_of(1, {{0, 1}, {4500, 1}}, {4500}), "track 2 starts at sector 4500, past the end of the disc"},
        {layout_of(1, {{0, 1}, {4600, 1}}, {4500}), "track 2 starts at sector 4600, past the end of the disc"},
        {layout_of(1, {{0, 1}, {0, 1}}, {4500}), "track 2 starts at sector 0, not after the track before it"},
        {layout_of(1, {{-1, 1}}, {4500}), "track 1 starts at sector -1, not after the track before it"},
        {layout_of(0, {{0, 1}}, {4500}), "holds no tracks numbered from 1 to 99"},
        // An Enhanced CD: the audio session's lead-out before the data session.
        {layout_of(1, {{0, 1}, {12000, 2}}, {600, 15000}), ""},
        {layout_of(1, {{0, 1}, {12000, 2}}, {0, 15000}),
         "session 1 ends at sector 0, not between its last track and the next session"},
        {layout_of(1, {{0, 1}, {12000, 2}}, {12001, 15000}),
         "session 1 ends at sector 12001, not between its last track and the next session"},
        {layout_of(1, {{0, 1}, {12000, 3}}, {600, 13000, 15000}),
         "track 2 is in session 3, not in the one before it or the next"},
        {layout_of(1, {{0, 2}}, {600, 15000}), "track 1 is in session 2, not in the one before it or the next"},
        {layout_of(1, {{0, 1}, {12000, 2}}, {600, 15000, 16000}),
         "its last session, 2, does not end at the disc's lead-out"},
    };
    // A sheet that skips numbers: whatever a skipped number's entry holds,
    // only the tracks on the disc are checked, each against the one before it
    // on the disc.
    DiscLayout skips = layout_of(1, {{0, 1}, {0, 0}, {300, 1}, {-5, 0}, {12000, 2}}, {600, 15000});
    skips.tracks[2].skipped = true;
    skips.tracks[4].skipped = true;
    DiscLayout back = skips;
    back.tracks[5].start = 200;
    // The first and last track are the disc's own.
    DiscLayout no_first = skips;
    no_first.tracks[1].skipped = true;
    DiscLayout no_last = skips;
    no_last.tracks[5].skipped = true;
    for (const Case& c :
         {Case{skips, ""}, Case{back, "track 5 starts at sector 200, not after the track before it"},
          Case{no_first, "skips its first or last track"}, Case{no_last, "skips its first or last track"}}) {
        OpenDrive drive{};
        std::string reason;
        EXPECT_EQ(settle_disc_layout(c.layout, drive, reason), c.reason.empty()) << reason;
        EXPECT_EQ(reason, c.reason);
    }
    for (const Case& c : cases) {
        OpenDrive drive{};
        std::string reason;
        const bool taken = settle_disc_layout(c.layout, drive, reason);
        EXPECT_EQ(taken, c.reason.empty()) << reason;
        EXPECT_EQ(reason, c.reason);
        // A layout that is taken becomes the drive's; one refused leaves it as it was.
        EXPECT_EQ(drive.layout.lead_out, taken ? c.layout.lead_out : 0) << c.reason;
    }
}

} // namespace
