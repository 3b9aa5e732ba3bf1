// Audio extraction: the WAV output file and the copy of one track.
#pragma once

#include "cdrom/cdrom.h"
#include "platform/little_endian.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The 44-byte RIFF/WAVE header, written to the file as it stands.
struct WaveHeader {
    char riff_id[4]; // "RIFF"
    Le32 riff_size;  // data_size + 36 once finished
    char wave_id[4]; // "WAVE"
    char fmt_id[4];  // "fmt "
    Le32 fmt_size;   // 16
    Le16 format_tag; // 1: PCM
    Le16 channels;
    Le32 sample_rate;
    Le32 byte_rate;
    Le16 block_align;
    Le16 bits_per_sample;
    char data_id[4]; // "data"
    Le32 data_size;  // also the running count of bytes copied
};
static_assert(sizeof(WaveHeader) == 44);
static_assert(offsetof(WaveHeader, riff_id) == 0);
static_assert(offsetof(WaveHeader, riff_size) == 4);
static_assert(offsetof(WaveHeader, wave_id) == 8);
static_assert(offsetof(WaveHeader, fmt_id) == 12);
static_assert(offsetof(WaveHeader, fmt_size) == 16);
static_assert(offsetof(WaveHeader, format_tag) == 20);
static_assert(offsetof(WaveHeader, channels) == 22);
static_assert(offsetof(WaveHeader, sample_rate) == 24);
static_assert(offsetof(WaveHeader, byte_rate) == 28);
static_assert(offsetof(WaveHeader, block_align) == 32);
static_assert(offsetof(WaveHeader, bits_per_sample) == 34);
static_assert(offsetof(WaveHeader, data_id) == 36);
static_assert(offsetof(WaveHeader, data_size) == 40);
static_assert(sizeof(WaveHeader) == WAVE_HEADER_BYTES && offsetof(WaveHeader, riff_size) == WAVE_RIFF_SIZE_AT &&
              offsetof(WaveHeader, data_size) == WAVE_DATA_SIZE_AT);

constexpr std::uint32_t kWriteBufferBytes = 64000;

// An output file and the write buffer it was given, if any.
struct WaveFile {
    std::FILE* stream;
    char* buffer;
};

// Sets the fixed fields and zeroes both sizes.
void prepare_wave_header(WaveHeader& header);

// Creates or empties the file for writing raw bytes; false if it cannot.
bool open_wave_file(const char* name, WaveFile& file);

// "Error: Could not open '...' for writing." after a failed open of an
// output file, and the system's reason on a line after it where it has one.
void print_open_failure(const char* name);

// Closes a text file the run wrote (Disc.cue, Disc.log); where a write or
// the close failed, removes what was written, which would describe a disc
// that is not there, and says so. True when the whole file is written.
bool close_text_file(std::FILE* stream, const char* name, bool written);

// Gives the file the 64000-byte write buffer with full buffering; false when
// the memory is refused, and the file then works unbuffered.
bool set_write_buffer(WaveFile& file);

// Places the file position behind the header's 44 bytes.
bool reserve_wave_header(WaveFile& file);

// Appends n bytes of sector data and counts them in data_size.
bool write_wave_data(WaveFile& file, WaveHeader& header, const void* bytes, std::uint32_t n);

// Writes n bytes again over the data at `at` (from the data's start) and
// returns to the end.
bool rewrite_wave_data(WaveFile& file, std::uint64_t at, const void* bytes, std::uint32_t n);

// Writes out the data, puts the finished header at the head of the file and
// closes it; false when any of that failed. The file is closed either way,
// and a signal that ends the process leaves its header alone from the moment
// the finished one is in the file.
bool finish_wave_file(WaveFile& file, WaveHeader& header);

// Waits for Y or N, or Enter for No, and prints the answer, "Yes" or "No";
// gives 1 for yes, 0 for no. Every other key is ignored.
int ask_yes_no();

// True when no file of the name exists, or the user lets it be replaced; asks
// "File '...' already exist, Overwrite? (y/N) " and prints the answer's line
// ends. A name that is one of the files of the image open as `drive` is
// refused with its line before any question: writing it would destroy the
// disc being copied.
bool may_write(DriveHandle drive, const char* name);

struct AccurateRipDatabase;
struct PositionTrail;

// The program as its files name it: the sheet's comment, the log's head.
constexpr const char* kProgramAndVersion = "korvex 0.95";

// What a copy tells the disc's log of itself, where its settings ask.
constexpr std::uint32_t kJudgementLineMax = 128;
constexpr std::uint32_t kRereadsShown = 5;
struct TrackOutcome {
    std::uint32_t sectors;  // the track's own
    std::uint32_t copy_crc; // CRC-32 of the WAV's audio bytes
    std::uint32_t test_crc; // of the same bytes as the first pass read them
    std::uint32_t v1;       // the AccurateRip sums
    std::uint32_t v2;
    char judgement[kJudgementLineMax];     // the AccurateRip line; "" without a database
    bool accurate;                         // the database matched the copy
    std::uint32_t reread;                  // sectors read again after the two passes of a verified copy
    std::int32_t reread_at[kRereadsShown]; // the first of them, from the track's start
    std::uint32_t unsettled;               // of them, those that never read the same twice
};

// What a copy needs to know of the run.
struct CopySettings {
    std::uint32_t track;
    std::uint16_t sectors_per_read;
    std::int32_t read_offset; // samples the copy is moved by
    bool verify;              // read twice, compare, print the checksums
    // The disc's responses, to judge each copy by; null for none.
    const AccurateRipDatabase* database;
    bool whole_disc;       // part of a whole-disc run: the tracks around it are read too
    TrackOutcome* outcome; // filled for the disc's log once the copy is finished; null for none
    PositionTrail* trail;  // a whole-disc copy's: its reads ask for each sector's Q and note it there; null for none
};

// What the disc's log names of the run: the drive as the command line names
// it and the words given after it.
struct RunHeading {
    const char* drive_name;
    int option_count;
    char** options;
};

// Copies one track into "Track%d.Wav" in passes of raw reads, with a progress
// line; Esc stops it early. Finished when the track was copied to its end,
// stopped when the user stopped it (the file finished either way), failed
// after the copy printed why.
enum class CopyEnd { finished, stopped, failed };
CopyEnd extract_track(const CopySettings& settings, DriveHandle drive, CdParmPacket& packet, const DiscInfo& disc,
                      const TrackTable& table, const SessionEnds& ends, WaveHeader& header);

// Copies every audio track in the listing's order, each as extract_track
// does, then writes "Disc.cue" of the copies with the disc's catalog number
// and the tracks' ISRCs where it has them. Asks first before it replaces
// the sheet. Returns the exit status: 1 for a disc of no audio track, after
// a No to the sheet's prompt or a failed copy, 0 when the sheet is written or the user stopped a copy
// (then there is no sheet). Beside the sheet "Disc.log", the log of the run
// that `heading` begins, asked about and written as the sheet is.
int copy_whole_disc(const CopySettings& settings, const RunHeading& heading, DriveHandle drive, CdParmPacket& packet,
                    const DiscInfo& disc, const TrackTable& table, const SessionEnds& ends, WaveHeader& header);
