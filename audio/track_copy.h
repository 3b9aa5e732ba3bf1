// The parts of one track's copy that its files share: where the copy's bytes
// lie on the disc, the reads, the writes into the WAV and the checksums.
#pragma once

#include "audio/accuraterip/accuraterip_database.h"
#include "audio/accuraterip/pressing_offset.h"
#include "audio/audio.h"
#include "audio/checksums/copy_checksums.h"

#include <cstdint>

// The track's sectors moved by the read offset: the disc sectors read and the
// disc bytes (counted from sector 0) that the WAV holds.
struct CopyStream {
    std::int32_t track_first; // the track's own sectors, [track_first, track_end)
    std::int32_t track_end;
    std::int32_t disc_first; // the sectors read, [disc_first, disc_end)
    std::int32_t disc_end;
    std::int64_t out_first; // the WAV's data: disc bytes [out_first, out_end)
    std::int64_t out_end;
};

CopyStream copy_stream(std::int32_t track_first, std::int32_t track_end, std::int32_t offset_samples);

// CRC-32 and AccurateRip sums of the WAV's data, kept as it is written.
struct CopyFigures {
    bool kept;
    std::uint32_t crc;
    std::uint32_t first_crc; // of the WAV's bytes as a verified copy's first pass read them
    AccurateRipSums sums;
};

// Which reads of a verified copy came from the disc rather than the drive's
// cache. A read of a sector counts as one from the disc when the sector was
// not read before in the copy, or when at least `cache_sectors` frames that
// counted so were read since it last was. stamps[s - first] holds `count`
// as it stood just after sector s was last read: 0 for never, kRefusedStamp
// for a sector the drive would not deliver to a flush.
struct ReadClock {
    std::uint32_t cache_sectors;
    std::uint32_t count; // frames read from the disc so far, from 1
    std::int32_t first;  // the sectors kept: the session's and the copy's
    std::int32_t end;
    std::int32_t session_first; // the readable sectors of the track's session
    std::int32_t session_end;
    std::uint32_t* stamps;
};

constexpr std::uint32_t kRefusedStamp = 0xFFFFFFFF;

// Track 0 of a whole-disc run is the hidden track: the disc's sectors
// before the first track's INDEX 01, which no track of the listing holds.
bool hidden_track_copy(const CopySettings& settings);

// The sectors a copy of the track holds: the track's own, or for track 0
// the hidden track's, [0, the first track's start).
GrabExtent copy_extent(std::uint32_t track, const TrackTable& table, const SessionEnds& ends, const DiscInfo& disc);

// The read buffer of a copy: a pass of sectors and a sector more, which
// holds a pass's C2 flags and Q positions behind the sectors.
constexpr std::uint32_t read_buffer_bytes(std::uint16_t sectors_per_read) {
    return (sectors_per_read + 1u) * CDROM_RAW_SECTOR_BYTES;
}
static_assert(CDROM_MAX_SECTORS_PER_READ * (1 + CDROM_POSITION_LENGTH) <= CDROM_RAW_SECTOR_BYTES);

// What the passes of one track's copy read from and write to.
struct TrackCopy {
    const CopySettings& settings;
    DriveHandle drive;
    CdParmPacket& packet;
    std::uint8_t* buffer;                           // room for a pass and its C2 flags
    std::uint32_t buffer_length;                    // L: what every plain read is told the buffer holds
    std::uint8_t flags[CDROM_MAX_SECTORS_PER_READ]; // a pass's C2 flags, 0 without them
    bool c2;                                        // ask for C2 flags
    CopyStream stream;
    WaveFile& file;
    WaveHeader& header;
    const char* name;
    CopyFigures figures;
    const char* label;     // "Reading" or "Verifying"
    std::int32_t position; // the track sector the progress line shows
    ReadClock* clock;      // a verified copy's, stamped by every read; else null
};

// The progress line of the copy at track sector `position`. No line end.
void print_progress(const TrackCopy& copy, std::int32_t position);

void print_write_failure(const char* name);

// Sectors for the next pass from `position` up to `end`, at most a pass.
std::uint16_t pass_count(std::int32_t position, std::int32_t end, std::uint16_t sectors_per_read);

// Whether Esc waits; other keys are taken and ignored.
bool esc_pressed();

// Reads disc sectors [first, first + count) into the buffer and their C2
// flags into copy.flags. Sectors outside the track that the disc does not
// have (ERROR_SECTOR_NOT_FOUND) are silence. False after the failure's lines.
bool read_sectors(TrackCopy& copy, std::int32_t first, std::uint16_t count, std::uint32_t& delivered);

// The same without the lines, for reads whose content does not matter; the
// whole sectors the drive delivered, from the first.
std::uint32_t read_quietly(TrackCopy& copy, std::int32_t first, std::uint16_t count);

// Counts sectors [first, first + count), just delivered by the drive, into
// the clock: each read from the disc adds one to its count. Gives how many did.
std::uint32_t stamp_reads(ReadClock& clock, std::int32_t first, std::uint32_t count);

// Whether the drive has delivered the sector in this copy.
bool read_before(const ReadClock& clock, std::int32_t sector);

// The frames to read from the disc, none of them `sector`, before a read of
// it that `between` frames counted from the disc will precede, so that the
// read comes from the disc; 0 when none are needed.
std::uint32_t frames_short(const ReadClock& clock, std::int32_t sector, std::uint32_t between);

// Appends what of `n` bytes of disc sectors from `first` the WAV holds, and
// counts them into the figures; false after the failure's lines.
bool write_disc_bytes(TrackCopy& copy, std::int32_t first, const std::uint8_t* bytes, std::uint32_t n);

// Counts what of `n` bytes of disc sectors from `first` the WAV holds into
// the CRC of the first pass's reading.
void count_first_reading(TrackCopy& copy, std::int32_t first, const std::uint8_t* bytes, std::uint32_t n);

// What the WAV's bytes of one disc sector add to the figures.
struct SectorSums {
    std::uint32_t crc_part;
    AccurateRipTerms terms;
};

SectorSums sector_sums(const TrackCopy& copy, std::int32_t sector, const std::uint8_t* bytes);

// Puts the new bytes of one disc sector in place of those whose sums are
// `held` in the written WAV and in the figures, and their sums in `held`;
// false after the failure's lines.
bool replace_sector(TrackCopy& copy, std::int32_t sector, SectorSums& held, const std::uint8_t* new_bytes);

// What a pass over the copy's sectors does with them: the plain copy writes
// them; the verified copy's first pass keeps their hashes, its second
// writes them and compares. With a database file the first pass writes
// them too (`proving`), keeping what each adds to the figures, so that the
// database may judge the first read.
enum class Pass { plain, first, second, proving };

// What the two passes found of one sector of the copy. A sector settles when
// two readings without a C2 flag agree.
struct SectorCheck {
    std::uint64_t first_hash;  // of the first pass's reading
    std::uint64_t second_hash; // of the second's, where they differed
    SectorSums held;           // of the reading the WAV holds, where they differed
    std::uint8_t state;        // kSectorFirstFlagged, ...
};

constexpr std::uint8_t kSectorFirstFlagged = 0x01;
constexpr std::uint8_t kSectorSecondFlagged = 0x02;
constexpr std::uint8_t kSectorDiffered = 0x04; // the second pass did not settle it
constexpr std::uint8_t kSectorSettled = 0x08;

// One pass over the copy's sectors in reads of a pass's size each, with the
// progress line; Esc stops it.
CopyEnd copy_pass(TrackCopy& copy, Pass pass, SectorCheck* checks);

// 64-bit FNV-1a of a raw sector: readings that differ are told apart.
std::uint64_t sector_hash(const std::uint8_t* bytes);

// The first or second pass's work on the sectors just read into the buffer.
void check_sectors(TrackCopy& copy, Pass pass, SectorCheck* checks, std::int32_t first, std::uint16_t count);

// Whether every word of the WAV that disc sector `sector` holds counts in
// the track's AccurateRip sums.
bool sector_counted(const TrackCopy& copy, std::int32_t sector);

// Where the database file holds the first read's sums for audio track
// `index` at the copy's own offset, every sector whose words all count is
// settled: only those the sums leave out are read again.
void settle_proven(const TrackCopy& copy, SectorCheck* checks, std::uint32_t index);

// The second pass after a proving one: the sectors that have yet to settle,
// read again and compared; one that differs takes the new reading in the WAV
// and the figures, as the second pass without the database writes it. Esc
// stops it.
CopyEnd recheck_pass(TrackCopy& copy, SectorCheck* checks);

// Reads `frames` frames from the disc that push the drive's cache on: of
// the session's sectors, those behind the copy first, then those before it,
// then the copy's own settled sectors; never one that has yet to settle.
// False after the failure's line when too few could be read.
bool push_out_cache(TrackCopy& copy, const SectorCheck* checks, std::uint32_t frames);

// How the database judges a finished copy: the responses at the copy's
// own place, and where none matches there, the nearest shift that matches.
struct CopyJudgement {
    TrackMatch own;
    PressingMatch pressing;
};

// Judges the copy, whose WAV is written and closed; in a whole-disc run,
// first reads the sectors around the track that a shift may take.
CopyJudgement judge_copy(TrackCopy& copy, const TrackTable& table, const DiscInfo& disc, const SessionEnds& ends);

// The judgement's line, "AccurateRip track N: ...", without a line end.
void judgement_line(const CopyJudgement& judgement, std::uint32_t track, char (&line)[kJudgementLineMax]);

// Sectors of the copy that never settled: those of the track itself, and
// those outside it that the read offset reaches.
struct Unsettled {
    std::uint32_t own;
    std::int32_t first_own;
    std::uint32_t outside;
    std::int32_t first_outside;
    std::uint32_t reread;                  // sectors read again after the two passes, settled or not
    std::int32_t reread_at[kRereadsShown]; // the first of them
};

// Reads the sectors whose passes differed again, up to 16 times each, until
// two readings agree, the cache pushed out before each round; the WAV takes
// the settled reading, else the most frequent one.
CopyEnd settle_sectors(TrackCopy& copy, SectorCheck* checks, Unsettled& left);

// The verified copy on a drive: two reads of every sector and more where
// they differ, every one that counts from the disc; with a database file,
// one read of the sectors it proves. The WAV and its figures are complete
// when it finishes; `left` tells what never settled. `index` is the track's
// place among the disc's audio tracks.
struct VerifyResult {
    CopyEnd end;
    Unsettled left;
};
VerifyResult verified_passes(TrackCopy& copy, std::uint32_t cache_sectors, const GrabExtent& session,
                             std::uint32_t index);
