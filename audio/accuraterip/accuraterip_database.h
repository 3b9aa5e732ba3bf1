// The AccurateRip database file of a disc, as the database serves it:
// responses one after another, each the disc's IDs and, for every audio
// track, a confidence and two checksums. Plain functions over its bytes.
#pragma once

#include "audio/checksums/copy_checksums.h"
#include "cdrom/cdrom.h"
#include "platform/little_endian.h"

#include <cstddef>
#include <cstdint>

// The head of one response: the number of tracks, the disc's two
// AccurateRip IDs and its FreeDB ID.
struct DatabaseResponseHead {
    std::uint8_t track_count;
    Le32 disc_sum;
    Le32 disc_weighted;
    Le32 freedb;
};
static_assert(sizeof(DatabaseResponseHead) == 13);
static_assert(offsetof(DatabaseResponseHead, track_count) == 0);
static_assert(offsetof(DatabaseResponseHead, disc_sum) == 1);
static_assert(offsetof(DatabaseResponseHead, disc_weighted) == 5);
static_assert(offsetof(DatabaseResponseHead, freedb) == 9);

// One track of a response: how many submitted it, its checksum (v1 or v2),
// and the checksum of its frame 450 alone.
struct DatabaseTrackEntry {
    std::uint8_t confidence;
    Le32 checksum;
    Le32 frame_450;
};
static_assert(sizeof(DatabaseTrackEntry) == 9);
static_assert(offsetof(DatabaseTrackEntry, confidence) == 0);
static_assert(offsetof(DatabaseTrackEntry, checksum) == 1);
static_assert(offsetof(DatabaseTrackEntry, frame_450) == 5);

// The bytes of a database file, checked to be whole responses.
struct AccurateRipDatabase {
    const std::uint8_t* bytes;
    std::uint32_t length;
};

// What the bytes of a file are: whole responses (at least one, each of at
// least one track), and whether every one is of the disc `ids` names; where
// one is not, `disc` is the first such response's.
struct DatabaseCheck {
    bool whole;
    bool other_disc;
    DiscIds disc;
};
DatabaseCheck check_database(const std::uint8_t* bytes, std::uint32_t length, const DiscIds& ids);

// How the responses judge a copy of audio track `index` (from 0, counting
// the disc's audio tracks only) whose sums are v1 and v2: `responses` those
// that hold the track with a confidence above 0, `confidence` the sum of
// those whose checksum is either sum.
struct TrackMatch {
    std::uint32_t confidence;
    std::uint32_t responses;
};
TrackMatch match_track(const AccurateRipDatabase& database, std::uint32_t index, std::uint32_t v1, std::uint32_t v2);

// Whether a response of confidence above 0 gives audio track `index` the
// frame-450 checksum `sum`; never for 0, what silence gives at any shift.
bool holds_frame_450(const AccurateRipDatabase& database, std::uint32_t index, std::uint32_t sum);

// The place of track t among the disc's audio tracks, from 0.
std::uint32_t audio_track_index(const TrackTable& table, const DiscInfo& disc, std::uint32_t t);

// The name the database gives this disc's file, "dBAR-ttt-xxxxxxxx-xxxxxxxx-xxxxxxxx.bin".
constexpr std::uint32_t kDatabaseNameLength = 39;
void database_file_name(const DiscIds& ids, char (&name)[kDatabaseNameLength + 1]);

// The disc's ID as its file name and the figure lines write it,
// "ttt-xxxxxxxx-xxxxxxxx-xxxxxxxx".
constexpr std::uint32_t kDiscIdLength = 30;
void disc_id_text(const DiscIds& ids, char (&text)[kDiscIdLength + 1]);

// The database file for the copies: `name` when the command line gave one,
// else this disc's file in the current folder where there is one (none is
// no database: `database.bytes` stays null). False after the error line of
// a file that cannot be read, that is not whole responses or that is
// another disc's.
bool load_database(const char* name, const TrackTable& table, const DiscInfo& disc, AccurateRipDatabase& database);
