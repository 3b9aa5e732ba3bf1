// The disc's marks against the fake drive's scripted sub-channel: pauses,
// index marks and pre-emphasis from the Q the copies' reads brought, the
// sectors it leaves unknown read again, the search where no read brought
// any, and the CD-TEXT.
#include "audio/disc_marks/disc_marks.h"
#include "tests/fake/fake_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

FakeTrack at_sector(std::int32_t sector, std::uint8_t control = 0) {
    const std::int32_t frames = sector + CD_PREGAP_SECTORS;
    return FakeTrack{frames / 4500, frames / 75 % 60, frames % 75, control};
}

// Tracks at these sectors, the lead-out at `lead_out`; a drive that gives
// Q with its reads and its current position.
void insert_disc(const std::vector<FakeTrack>& tracks, std::int32_t lead_out) {
    const FakeTrack end = at_sector(lead_out);
    fake_set_disc(1, static_cast<int>(tracks.size()), end.minute, end.second, end.frame, tracks.data(),
                  static_cast<int>(tracks.size()));
    fake_drive.q_answered = true;
    fake_drive.position_answered = true;
}

// The small disc: track 1 at sector 0, track 2 at 300 with a pause of 75
// sectors (from 225) and INDEX 02 at 500, track 3 at 700, the lead-out at 1000.
void insert_small_disc() {
    insert_disc({at_sector(0), at_sector(300), at_sector(700)}, 1000);
    fake_marks(2, 75, {500});
}

// The requests of this kind since the call log was last cleared.
int calls_of(std::uint32_t category, std::uint32_t function) {
    int n = 0;
    for (const RecordedCall& call : requests_made()) {
        n += call.category == category && call.function == function ? 1 : 0;
    }
    return n;
}

int sector_reads() {
    return calls_of(IOCTL_CDROMDISK, CDROMDISK_READLONG) + calls_of(IOCTL_CDROMDISK, CDROMDISK_READLONG_SUBQ);
}

// The fake's disc opened and its table of contents read, as the run
// sequence does before a copy.
struct OpenedDisc {
    DriveHandle drive;
    CdParmPacket packet;
    DiscInfo disc;
    TrackTable table;
    SessionEnds ends;
    bool read; // the disc's and every track's request answered
};

OpenedDisc open_disc() {
    OpenedDisc opened{open_drive("j:"), {}, {}, nullptr, {}, false};
    const char signature[4] = {'C', 'D', '0', '1'};
    prepare_parm_packet(opened.packet, signature);
    opened.read = get_audio_disk(opened.drive, opened.packet, opened.disc) &&
                  read_track_table(opened.drive, opened.packet, opened.disc, opened.table, opened.ends);
    return opened;
}

struct MarksRun {
    bool ok;
    std::unique_ptr<DiscMarks> marks;
    std::uint8_t last_track;
    int reads;     // the single-sector reads read_disc_marks made
    int positions; // its GETPOSITION requests
    int texts;     // its GETTEXT requests
};

// Reads the disc as a whole-disc copy does: its audio tracks, and the
// sectors before track 1, in commands of 27 sectors that ask for Q (plain
// ones once the drive refuses it), each command's positions noted in the
// trail; then its marks.
MarksRun read_marks() {
    fake_drive.log = &call_log();
    OpenedDisc opened = open_disc();
    const DriveHandle drive = opened.drive;
    CdParmPacket& packet = opened.packet;
    const DiscInfo& disc = opened.disc;
    TrackTable& table = opened.table;
    const SessionEnds& ends = opened.ends;
    EXPECT_TRUE(opened.read);
    PositionTrail trail{};
    EXPECT_TRUE(begin_position_trail(trail, disc));
    std::vector<std::uint8_t> buffer(CDROM_MAX_SECTORS_PER_READ * (CDROM_RAW_SECTOR_BYTES + CDROM_POSITION_LENGTH));
    const auto copy = [&](std::int32_t first, std::int32_t end) {
        for (std::int32_t at = first; at < end; at += CDROM_MAX_SECTORS_PER_READ) {
            const std::int32_t left = end - at;
            const auto count = static_cast<std::uint16_t>(left < 27 ? left : 27);
            store_le32(packet.start_sector, static_cast<std::uint32_t>(at));
            store_le16(packet.sector_count, count);
            if (!trail.refused) {
                const ReadResult read =
                    read_long_subq(drive, packet, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
                if (read.status == NO_ERROR) {
                    std::vector<SectorPosition> positions(count);
                    std::memcpy(positions.data(), buffer.data() + count * CDROM_RAW_SECTOR_BYTES,
                                count * sizeof(SectorPosition));
                    note_positions(trail, at, count, positions.data());
                    continue;
                }
                trail.refused = read.status == ERROR_BAD_COMMAND;
            }
            read_long(drive, packet, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        }
    };
    const std::int32_t first_start = msf_to_sector(load_le32(table[0].start));
    copy(0, first_start);
    for (std::uint32_t t = 1; t <= disc.last_track; ++t) {
        if ((table[t - 1].control & TRACK_CONTROL_DATA) == 0) {
            const GrabExtent extent = grab_extent(t, table, ends, disc);
            copy(extent.first_sector, extent.end_sector);
        }
    }
    call_log().count = 0;
    MarksRun run{false, std::make_unique<DiscMarks>(), disc.last_track, 0, 0, 0};
    run.ok = read_disc_marks(drive, packet, disc, table, ends, trail, *run.marks);
    run.reads = sector_reads();
    run.positions = calls_of(IOCTL_CDROMAUDIO, CDROMAUDIO_GETPOSITION);
    run.texts = calls_of(IOCTL_CDROMAUDIO, CDROMAUDIO_GETTEXT);
    end_position_trail(trail);
    DosFreeMem(table);
    return run;
}

// Each track's pause and index marks: "2:225 [500]" for a track 2 whose
// pause begins at sector 225 and whose INDEX 02 is at 500.
std::string marks_of(const MarksRun& run) {
    std::string text;
    for (std::uint32_t t = 1; t <= run.last_track; ++t) {
        const TrackMarks& own = run.marks->tracks[t];
        text += (t > 1 ? "; " : "") + std::to_string(t) + ":" + std::to_string(own.pause_first);
        if (own.index_count > 0) {
            text += " [";
            for (std::uint32_t i = 0; i < own.index_count; ++i) {
                text += (i > 0 ? " " : "") + std::to_string(own.index_at[i]);
            }
            text += "]";
        }
    }
    return text;
}

const char* kSmallDiscMarks = "1:0; 2:225 [500]; 3:700";

} // namespace

// The Q of every sector the copies read, as drives give it: the marks where
// the disc has them, the rereads only what the trail leaves unknown at a
// change.
TEST(DiscMarks, FromTheCopiesQAsDrivesGiveIt) {
    const struct {
        const char* name;
        std::function<void()> script;
        const char* marks;
        int reads; // -1: not counted
    } cases[] = {
        {"every Q right", [] {}, kSmallDiscMarks, 0},
        {"no pause", [] { fake_drive.pause_sectors[2] = 0; }, "1:0; 2:300 [500]; 3:700", 0},
        // INDEX 02 at 400 and INDEX 03 at 450.
        {"two index marks",
         [] {
             fake_drive.index_count[2] = 0;
             fake_marks(2, 75, {400, 450});
         },
         "1:0; 2:225 [400 450]; 3:700", 0},
        // 259 and 261 are both in the pause: so is 260.
        {"a bad CRC inside the pause", [] { fake_bad_q(260); }, kSmallDiscMarks, 0},
        // 225 and 227 are both in the pause, and 225 its first sector.
        {"a bad CRC just after the change", [] { fake_bad_q(226); }, kSmallDiscMarks, 0},
        // 223 is track 1, 225 track 2: 224 may be either. Read again three
        // times, bad each time: the pause from 225, as the Q showed it.
        {"a bad CRC just before the change", [] { fake_bad_q(224); }, kSmallDiscMarks, 3},
        // 224 is track 1, 226 track 2: 225 is read again, and is right then.
        {"a bad CRC at the change, right when read again", [] { fake_bad_q(225, 1); }, kSmallDiscMarks, 1},
        // 225 read again three times, bad each time: the later sector, 226.
        {"a bad CRC at the change, always", [] { fake_bad_q(225); }, "1:0; 2:226 [500]; 3:700", 3},
        // 223 and 226 known: 225 read first (track 2), then 224 (track 1).
        {"two bad CRCs at the change",
         [] {
             fake_bad_q(224, 1);
             fake_bad_q(225, 1);
         },
         kSmallDiscMarks, 2},
        // 226 read again is track 2; 225, between 224 and 226, bad each time: 226.
        {"a bad CRC at the change always, its neighbour's once",
         [] {
             fake_bad_q(225);
             fake_bad_q(226, 1);
         },
         "1:0; 2:226 [500]; 3:700", 4},
        {"a bad CRC at the index mark", [] { fake_bad_q(500, 1); }, kSmallDiscMarks, 1},
        {"Q of the sector after", [] { fake_drive.q_shift = 1; }, kSmallDiscMarks, -1},
        {"Q of the sector before", [] { fake_drive.q_shift = -1; }, kSmallDiscMarks, -1},
    };
    for (const auto& c : cases) {
        insert_small_disc();
        c.script();
        const MarksRun run = read_marks();
        ASSERT_TRUE(run.ok) << c.name;
        EXPECT_EQ(marks_of(run), c.marks) << c.name;
        EXPECT_EQ(run.marks->source, MarksSource::reads) << c.name;
        if (c.reads >= 0) {
            EXPECT_EQ(run.reads, c.reads) << c.name;
        }
        EXPECT_EQ(run.positions, 0) << c.name << ": the drive gives Q with its reads";
    }
}

// Pre-emphasis flagged by the table of contents (track 1) or only by the
// Q (track 2); track 3 has neither.
TEST(DiscMarks, PreEmphasisFromTheTableOrTheQ) {
    insert_disc({at_sector(0, TRACK_CONTROL_PRE_EMPHASIS), at_sector(300), at_sector(700)}, 1000);
    fake_drive.q_control[2] = TRACK_CONTROL_PRE_EMPHASIS;
    const MarksRun run = read_marks();
    ASSERT_TRUE(run.ok);
    EXPECT_TRUE(run.marks->tracks[1].pre_emphasis);
    EXPECT_TRUE(run.marks->tracks[2].pre_emphasis);
    EXPECT_FALSE(run.marks->tracks[3].pre_emphasis);
}

// A hidden track: track 1 begins at 150, its pause is every sector before.
TEST(DiscMarks, TheFirstTracksPauseIsEverySectorBeforeIt) {
    insert_disc({at_sector(150), at_sector(450)}, 800);
    fake_marks(2, 30);
    const MarksRun run = read_marks();
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(marks_of(run), "1:0; 2:420");
}

// The larger disc: track 2 at 3000 with a pause from 2850 and index marks
// at 5000 and 7000, track 3 at 9000 with a pause from 8775 and INDEX 02 at
// 12000; the lead-out at 15000.
void insert_larger_disc() {
    insert_disc({at_sector(0), at_sector(3000), at_sector(9000)}, 15000);
    fake_marks(2, 150, {5000, 7000});
    fake_marks(3, 225, {12000});
}

// A drive that gives no Q with its reads: the changes searched for by
// halves, a plain read of one sector and the drive's current position
// after it. Each change costs one read of the sector before the known one,
// then at most ceil(log2 6000) = 13 halvings of a range no longer than a
// track (6000 sectors): 14 reads for each of the 5 changes; and one read at
// each of the 3 tracks' ends for their highest index: at most 73.
TEST(DiscMarks, SearchedByTheCurrentPositionWhereTheReadsGiveNoQ) {
    // A drive's current position may be a neighbour of the sector it read.
    for (const std::int32_t shift : {0, 1, -1}) {
        insert_larger_disc();
        fake_drive.q_answered = false;
        fake_drive.q_shift = shift;
        const MarksRun run = read_marks();
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(marks_of(run), "1:0; 2:2850 [5000 7000]; 3:8775 [12000]") << shift;
        EXPECT_EQ(run.marks->source, MarksSource::search) << shift;
        EXPECT_GT(run.reads, 0) << shift;
        EXPECT_LE(run.reads, 73) << shift;
        EXPECT_EQ(run.positions, run.reads) << "each plain read followed by one position request";
    }
}

// A drive that tells no position either: no marks at all, asked once.
TEST(DiscMarks, NoneWhereTheDriveTellsNoPosition) {
    insert_larger_disc();
    fake_drive.q_answered = false;
    fake_drive.position_answered = false;
    const MarksRun run = read_marks();
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(marks_of(run), "1:0; 2:3000; 3:9000");
    EXPECT_EQ(run.marks->source, MarksSource::none);
    EXPECT_EQ(run.reads, 1);
    EXPECT_EQ(run.positions, 1);
}

// Data track 2 at 300 (its pause from 225, in track 1, which is copied);
// audio track 3 at 700 with a pause from 550, inside the data track, which
// no copy reads: found by single-sector reads with their Q. Each search:
// the sector before the start, then ceil(log2 400) = 9 halvings; one read
// at the data track's end: at most 11 reads. A drive without Q in its reads
// finds the same by its current position.
TEST(DiscMarks, TheAudioTrackAfterADataTrack) {
    for (const bool q_refused : {false, true}) {
        insert_disc({at_sector(0), at_sector(300, TRACK_CONTROL_DATA), at_sector(700)}, 1000);
        fake_marks(2, 75);
        fake_marks(3, 150);
        fake_drive.q_answered = !q_refused;
        const MarksRun run = read_marks();
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(marks_of(run), "1:0; 2:225; 3:550") << q_refused;
        EXPECT_EQ(run.marks->source, q_refused ? MarksSource::search : MarksSource::reads);
        if (!q_refused) {
            EXPECT_LE(run.reads, 11);
        }
    }
}

// An Enhanced CD: audio tracks 1 and 2 in the first session, whose lead-out
// begins at 600 (00:10:00); data track 3 at 12000, the first of the second
// session. Its pregap follows the lead-in, which no read gives: no pause.
TEST(DiscMarks, TheFirstTrackOfALaterSessionHasNoPause) {
    insert_disc({at_sector(0), at_sector(300), at_sector(12000, TRACK_CONTROL_DATA)}, 12300);
    fake_drive.session_ends[1][1] = 10;
    fake_marks(2, 75);
    fake_marks(3, 150);
    const MarksRun run = read_marks();
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(marks_of(run), "1:0; 2:225; 3:12000");
}

// Positions placed by the sector they name, within 10 of the read's
// sectors and on the disc; a lead-out's or an unknown one left out.
TEST(PositionTrail, PlacesEachPositionByItsAbsoluteTime) {
    DiscInfo disc{1, 1, {}};
    store_le32(disc.lead_out, 0x00003300); // 00:51:00, sector 3675
    fake_drive.log = nullptr;
    PositionTrail trail{};
    ASSERT_TRUE(begin_position_trail(trail, disc));
    EXPECT_EQ(trail.end, 3675);
    const auto position = [](std::uint8_t known, std::uint8_t control, std::uint8_t track, std::uint8_t index,
                             std::int32_t absolute) {
        SectorPosition p{known, control, track, index, {}, {}};
        store_le32(p.absolute, static_cast<std::uint32_t>(absolute));
        return p;
    };
    // A read of the 6 sectors from 10: its positions may name sectors 0 to 25.
    const SectorPosition read[] = {
        position(1, 0, 1, 1, 11), position(1, TRACK_CONTROL_PRE_EMPHASIS, 1, 2, 25),
        position(1, 0, 1, 3, 26), position(1, 0, POSITION_LEAD_OUT, 1, 12),
        position(0, 0, 1, 1, 13), position(1, 0, 1, 0, 0),
    };
    note_positions(trail, 10, 6, read);
    // Near the end of the disc: 3674 is its last sector, 3675 the lead-out's first.
    const SectorPosition last[] = {position(1, 0, 1, 1, 3674), position(1, 0, 1, 1, 3675)};
    note_positions(trail, 3673, 2, last);
    EXPECT_EQ(trail.track[11], 1);
    EXPECT_EQ(trail.index[11], 1);
    EXPECT_EQ(trail.track[25], 1) << "10 past the read";
    EXPECT_EQ(trail.index[25], 2);
    EXPECT_EQ(trail.track[26], 0) << "11 past the read";
    EXPECT_EQ(trail.track[12], 0) << "the lead-out";
    EXPECT_EQ(trail.track[13], 0) << "a bad CRC";
    EXPECT_EQ(trail.track[0], 1) << "10 before the read";
    EXPECT_EQ(trail.track[3674], 1);
    EXPECT_EQ(trail.q_control[1], TRACK_CONTROL_PRE_EMPHASIS);
    end_position_trail(trail);
    EXPECT_EQ(trail.track, nullptr);
}

// A sector the drive cannot read tells nothing, and fails nothing: the
// data track's sectors unreadable, track 3's pause is not found.
TEST(DiscMarks, AnUnreadableSectorIsUnknownNotAFailure) {
    insert_disc({at_sector(0), at_sector(300, TRACK_CONTROL_DATA), at_sector(700)}, 1000);
    fake_marks(3, 150);
    fake_drive.unreadable_first = 300;
    fake_drive.unreadable_end = 700;
    const MarksRun ahead = read_marks();
    ASSERT_TRUE(ahead.ok);
    EXPECT_EQ(marks_of(ahead), "1:0; 2:300; 3:700");
    // Sector 699, before track 3, read once: a read that fails is not tried
    // again, nor read again for the data track's highest index.
    EXPECT_EQ(ahead.reads, 1);
}

// The CD-TEXT of the disc and of each track, every field, as the drive
// answers it; a field the drive fails leaves only that field empty; a drive
// that reads no CD-TEXT is asked once.
TEST(DiscText, EveryFieldOfTheDiscAndOfEachTrack) {
    const struct {
        const char* name;
        std::function<void()> script;
        bool any;
        int asked;
    } cases[] = {
        {"text of the disc and two tracks",
         [] {
             fake_text(0, CD_TEXT_TITLE,
                       "Drei St\xC3\xBC"
                       "cke");
             fake_text(0, CD_TEXT_PERFORMER, "Ensemble");
             fake_text(2, CD_TEXT_TITLE, "Zweites");
             fake_text(3, CD_TEXT_MESSAGE, "Ende");
         },
         true, 24},
        {"track 3 failing",
         [] {
             fake_text(0, CD_TEXT_TITLE,
                       "Drei St\xC3\xBC"
                       "cke");
             fake_text(0, CD_TEXT_PERFORMER, "Ensemble");
             fake_text(2, CD_TEXT_TITLE, "Zweites");
             fake_text(3, CD_TEXT_MESSAGE, "Ende");
             fake_drive.text_status[3] = ERROR_READ_FAULT;
         },
         true, 24},
        {"a disc without CD-TEXT", [] { fake_drive.text_answered = true; }, false, 24},
        {"a drive that reads none", [] {}, false, 1},
    };
    for (const auto& c : cases) {
        insert_small_disc();
        c.script();
        const MarksRun run = read_marks();
        ASSERT_TRUE(run.ok) << c.name;
        const DiscText& text = run.marks->text;
        EXPECT_EQ(text.any, c.any) << c.name;
        EXPECT_EQ(run.texts, c.asked) << c.name;
        const bool told = c.any;
        EXPECT_STREQ(text.text[0][CD_TEXT_TITLE], told ? "Drei St\xC3\xBC"
                                                         "cke"
                                                       : "")
            << c.name;
        EXPECT_STREQ(text.text[0][CD_TEXT_PERFORMER], told ? "Ensemble" : "") << c.name;
        EXPECT_STREQ(text.text[2][CD_TEXT_TITLE], told ? "Zweites" : "") << c.name;
        const bool track_3 = told && fake_drive.text_status[3] == NO_ERROR;
        EXPECT_STREQ(text.text[3][CD_TEXT_MESSAGE], track_3 ? "Ende" : "") << c.name;
        for (int track = 0; track <= 3; ++track) {
            for (int field = 0; field < CD_TEXT_FIELDS; ++field) {
                const bool given = (track == 0 && field <= CD_TEXT_PERFORMER) ||
                                   (track == 2 && field == CD_TEXT_TITLE) || (track == 3 && field == CD_TEXT_MESSAGE);
                if (!given) {
                    EXPECT_STREQ(text.text[track][field], "") << c.name << " " << track << " " << field;
                }
            }
        }
    }
}

// Where the memory for the trail is refused: the message, and no marks.
TEST(PositionTrail, RefusedMemoryIsSaid) {
    DiscInfo disc{1, 1, {}};
    store_le32(disc.lead_out, 0x00003300); // sector 3675: 7350 bytes of trail
    const ChildResult result = run_in_child([&disc] {
        fake_drive.refused_allocation = 7350;
        PositionTrail trail{};
        return begin_position_trail(trail, disc) || trail.track != nullptr ? 2 : 0;
    });
    EXPECT_EQ(result.out, "Error: Not enough memory.\n");
    EXPECT_EQ(result.exit_code, 0);
    insert_small_disc();
    OpenedDisc small = open_disc();
    ASSERT_TRUE(small.read);
    PositionTrail none{};
    const auto marks = std::make_unique<DiscMarks>();
    EXPECT_FALSE(read_disc_marks(small.drive, small.packet, small.disc, small.table, small.ends, none, *marks));
    DosFreeMem(small.table);
}
