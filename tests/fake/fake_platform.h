// A scripted stand-in for platform/: the tests say what the "driver" answers
// and which request fails, and every call is recorded byte for byte. The
// record lives in memory shared with the test, since each run of the program
// happens in a child process (the program ends itself with exit()).
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <initializer_list>

// The clock's readings and the release of memory are recorded too, so that a
// test can tell what a reading of the clock was taken before or after.
enum class CallKind : std::uint8_t { open, ioctl, close, beep, key_read, clock, memory_free };

struct RecordedCall {
    CallKind kind;
    std::uint32_t category;
    std::uint32_t function;
    std::uint8_t parm[16]; // the first bytes of the parameter packet as handed in
    std::uint32_t parm_max;
    std::uint32_t parm_in;
    bool data_null;
    std::uint32_t data_max;
    std::uint32_t data_in;
    char name[64];
    std::uint32_t open_flags;
    std::uint32_t open_mode;
    std::uint32_t beep_frequency;
    std::uint32_t beep_duration;
};

constexpr std::uint32_t kMaxRecordedCalls = 4096;

struct CallLog {
    std::uint32_t count; // may exceed kMaxRecordedCalls; only the first are kept
    RecordedCall calls[kMaxRecordedCalls];
    std::uint64_t memory_in_use; // bytes of the DosAllocMem blocks not yet freed
    std::uint64_t memory_peak;   // the most memory_in_use was
};

// Makes the request with this category and function fail with `status` at its
// `occurrence`-th call (1 for the first), delivering `delivered` bytes.
struct ScriptedFailure {
    std::uint32_t category;
    std::uint32_t function;
    std::uint32_t occurrence;
    APIRET status;
    std::uint32_t delivered;
};

constexpr int kMaxFailures = 8;

// A key that is waiting at the keyboard once this many reads have been made.
struct ScriptedKey {
    std::uint32_t after_reads;
    int code;
};

constexpr int kMaxKeys = 32;

// A sector whose reads from the disc come out wrong: its first `bad_reads`
// readings, or every one when 0; the same wrong bytes each time or new ones
// each read; flagged in the C2 flags or not.
struct FakeBadSector {
    std::int32_t sector;
    std::uint32_t bad_reads;
    bool same_each_time;
    bool flagged;
};

constexpr int kMaxBadSectors = 8;

// A reading of a sector that C2 flags, whatever its bytes.
struct FakeFlag {
    std::int32_t sector;
    std::uint32_t reading; // from 1
};
constexpr std::uint32_t kMaxCachedSectors = 1024;

// A sector whose Q comes with a bad CRC (a position with known 0): its first
// `bad_reads` readings of Q, or every one when 0.
struct FakeBadQ {
    std::int32_t sector;
    std::uint32_t bad_reads;
    std::uint32_t readings;
};

constexpr int kFakeMaxMarks = 4;

// Readings from the disc are counted for sectors [kFirstCounted, kFirstCounted + kCountedSectors).
constexpr std::int32_t kFirstCounted = -300;
constexpr std::int32_t kCountedSectors = 1400;

struct FakeDrive {
    APIRET open_status;
    const char* open_reason;            // what open_failure_reason gives after a failed open
    const char* read_reason;            // what read_failure_reason gives; null for ""
    const char* image_file;             // the name is_image_file takes for a file of the image; null for none
    std::uint8_t disc_info[6];          // the answer of the disc request
    std::uint8_t track_entries[256][5]; // the answer of the track request, by track
    std::uint8_t session_ends[256][4];  // the answer of the session request, by track; 0 for none
    ScriptedFailure failures[kMaxFailures];
    int failure_count;
    std::uint32_t refused_allocation; // DosAllocMem refuses blocks of this size; 0 for none
    ScriptedKey keys[kMaxKeys];       // read in order; with none left, a key read gives Enter
    int key_count;
    int keys_taken;
    std::uint32_t clock_ms;      // the clock's next reading
    std::uint32_t clock_step_ms; // added after each reading
    CallLog* log;                // where calls are recorded; may be null
    bool caps_known;             // GETREADCAPS answers `caps`; else ERROR_BAD_COMMAND
    std::uint8_t caps[6];
    bool c2_refused; // READLONG_C2 answers ERROR_BAD_COMMAND
    bool limited;    // sectors outside [readable_first, readable_end) are not found
    std::int32_t readable_first;
    std::int32_t readable_end;
    std::int32_t unreadable_first; // sectors of [unreadable_first, unreadable_end) are not found
    std::int32_t unreadable_end;
    FakeBadSector bad[kMaxBadSectors];
    int bad_count;
    std::uint32_t disc_reads[kCountedSectors]; // readings from the disc so far, by sector
    FakeFlag flagged[kMaxBadSectors];
    int flagged_count;
    std::int32_t flagged_first; // every reading of [flagged_first, flagged_end) is flagged by C2
    std::int32_t flagged_end;
    std::uint32_t cache_sectors; // the last this many sectors read come again from memory; 0 for no cache
    std::int32_t cached[kMaxCachedSectors];
    std::uint32_t cached_reading[kMaxCachedSectors];
    std::uint32_t cache_used;
    std::uint32_t cache_next;
    bool catalog_answered; // GETCATALOG answers `catalog`; else ERROR_BAD_COMMAND
    std::uint8_t catalog[14];
    bool inquiry_answered; // GETINQUIRY answers `inquiry`; else ERROR_BAD_COMMAND
    std::uint8_t inquiry[28];
    bool isrc_answered[256]; // GETTRACKISRC answers `isrcs`, by track; else ERROR_BAD_COMMAND
    std::uint8_t isrcs[256][13];
    // The sub-channel Q: each sector's position from the track table, the
    // tracks' pauses and index marks. READLONG_SUBQ and _C2_SUBQ give it
    // behind the sectors, GETPOSITION that of the sector read last; by
    // default neither, as a driver that knows no sub-channel.
    bool q_answered;                              // READLONG_SUBQ and _C2_SUBQ answer; else ERROR_BAD_COMMAND
    bool position_answered;                       // GETPOSITION answers; else ERROR_BAD_COMMAND
    std::int32_t pause_sectors[256];              // by track: the sectors of its pause, before its start
    std::int32_t index_marks[256][kFakeMaxMarks]; // by track: the first sectors of INDEX 02, 03, ...
    int index_count[256];
    std::uint8_t q_control[256]; // by track: control bits its Q carries besides its table entry's
    std::int32_t q_shift;        // the Q that comes with sector s is that of s + q_shift
    FakeBadQ bad_q[kMaxBadSectors];
    int bad_q_count;
    std::int32_t last_read; // the last sector any read delivered, once read_any
    bool read_any;
    bool text_answered;                    // GETTEXT answers `text`; else ERROR_BAD_COMMAND
    const char* text[100][CD_TEXT_FIELDS]; // by track (0: the disc) and field; null for none
    APIRET text_status[100];               // GETTEXT of the track fails with this where not 0
};

// The script the fake answers from; tests fill it before each run.
extern FakeDrive fake_drive;

// Sets the fake drive to a disc with these tracks (start addresses as
// minute/second/frame and control bytes) and nothing failing.
struct FakeTrack {
    int minute, second, frame;
    std::uint8_t control;
};
void fake_set_disc(int first_track, int last_track, int lead_minute, int lead_second, int lead_frame,
                   const FakeTrack* tracks, int track_count);

void fake_fail(std::uint32_t category, std::uint32_t function, std::uint32_t occurrence, APIRET status,
               std::uint32_t delivered = 0);

// Makes GETREADCAPS answer a cache of `cache_bytes` and these flags.
void fake_caps(std::uint32_t cache_bytes, std::uint8_t flags);

// Adds a sector whose reads come out wrong (see FakeBadSector).
void fake_bad_sector(std::int32_t sector, std::uint32_t bad_reads, bool same_each_time, bool flagged = false);

// Makes reading `reading` (from 1) of the sector flagged by C2.
void fake_flag(std::int32_t sector, std::uint32_t reading);

// The wrong bytes the fake gives at reading `reading` (from 1) of a bad
// sector: the pattern with one byte changed.
void fake_bad_bytes(std::uint8_t* sector, std::int32_t address, std::uint32_t reading, bool same_each_time);

// Makes GETCATALOG answer `known` and the 13 digits.
void fake_catalog(const char* digits, std::uint8_t known = 1);

// Makes GETTRACKISRC of the track answer `known` and the 12 characters.
void fake_isrc(int track, const char* code, std::uint8_t known = 1);

// Makes GETINQUIRY answer these fields, each padded with spaces.
void fake_inquiry(const char* vendor, const char* product, const char* revision);

// What local_time gives in every run.
constexpr const char* kFakeLocalTime = "2027-01-03T07:05:09+01:00";

// Adds a key that is waiting once `after_reads` reads have been made.
void fake_key(int code, std::uint32_t after_reads = 0);

// Gives the track a pause of `sectors` before its start, and index marks
// INDEX 02, 03, ... at these sectors.
void fake_marks(int track, std::int32_t pause_sectors, std::initializer_list<std::int32_t> index_marks = {});

// Makes the Q of the sector come with a bad CRC (see FakeBadQ).
void fake_bad_q(std::int32_t sector, std::uint32_t bad_reads = 0);

// Makes GETTEXT answer CD-TEXT, and this text for the field of the track.
void fake_text(int track, std::uint8_t field, const char* text);

// The positions of `count` sectors from `first` as the scripted Q gives
// them, one SectorPosition record a sector, into `records`.
void fake_positions(std::int32_t first, std::uint32_t count, std::uint8_t* records);

// GETTEXT's answer for the packet.
APIRET fake_cd_text(const std::uint8_t* parm, void* data, std::uint32_t data_max, std::uint32_t* data_length);
