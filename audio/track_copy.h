// The parts of one track's copy that its files share: where the copy's bytes
// lie on the disc, the reads, the writes into the WAV and the checksums.
#pragma once

#include "audio/audio.h"
#include "audio/copy_checksums.h"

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
    AccurateRipSums sums;
};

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

// The same without the lines, for reads whose content does not matter.
APIRET read_quietly(TrackCopy& copy, std::int32_t first, std::uint16_t count);

// Appends what of `n` bytes of disc sectors from `first` the WAV holds, and
// counts them into the figures; false after the failure's lines.
bool write_disc_bytes(TrackCopy& copy, std::int32_t first, const std::uint8_t* bytes, std::uint32_t n);

// Puts the new bytes of one disc sector in place of the old in the written
// WAV and in the figures; false after the failure's lines.
bool replace_sector(TrackCopy& copy, std::int32_t sector, const std::uint8_t* old_bytes, const std::uint8_t* new_bytes);

// What a pass over the copy's sectors does with them: the plain copy writes
// them; the verified copy's first pass keeps their hashes, its second
// writes them and compares.
enum class Pass { plain, first, second };

struct SectorCheck;

// One pass over the copy's sectors in reads of a pass's size each, with the
// progress line; Esc stops it.
CopyEnd copy_pass(TrackCopy& copy, Pass pass, SectorCheck* checks);

// The first or second pass's work on the sectors just read into the buffer.
bool check_sectors(TrackCopy& copy, Pass pass, SectorCheck* checks, std::int32_t first, std::uint16_t count);

// The verified copy on a drive: two reads of every sector and more where
// they differ. Prints the error line of sectors that never agreed and gives
// failed for them, after the WAV and its figures are complete.
struct VerifyResult {
    CopyEnd end;
    std::uint32_t unsettled;
    std::int32_t first_unsettled;
};
VerifyResult verified_passes(TrackCopy& copy, std::uint32_t cache_sectors, std::int32_t disc_lead_out);
