// What the program needs of the operating system, under the names and with the
// arguments of the OS/2 calls it was designed around. The code above this layer
// knows nothing else of the system; platform/posix/ implements it.
#pragma once

#include "platform/disc_arithmetic.h"
#include "platform/little_endian.h"

#include <cstdint>
#include <cstdio>

using APIRET = std::uint32_t;
using HFILE = std::uint32_t;

// Status codes. The drive layer reports its failures with these numbers; the
// README lists which of them a run can show.
constexpr APIRET NO_ERROR = 0;
constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr APIRET ERROR_ACCESS_DENIED = 5;
constexpr APIRET ERROR_INVALID_HANDLE = 6;
constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr APIRET ERROR_BAD_FORMAT = 11;
constexpr APIRET ERROR_INVALID_DATA = 13;
constexpr APIRET ERROR_INVALID_DRIVE = 15;
constexpr APIRET ERROR_NOT_READY = 21;
constexpr APIRET ERROR_BAD_COMMAND = 22;
constexpr APIRET ERROR_CRC = 23;
constexpr APIRET ERROR_SECTOR_NOT_FOUND = 27;
constexpr APIRET ERROR_READ_FAULT = 30;
constexpr APIRET ERROR_GEN_FAILURE = 31;
constexpr APIRET ERROR_SHARING_VIOLATION = 32;
constexpr APIRET ERROR_NETWORK_ACCESS_DENIED = 65;
constexpr APIRET ERROR_INVALID_PARAMETER = 87;
constexpr APIRET ERROR_OPEN_FAILED = 110;
constexpr APIRET ERROR_INVALID_CATEGORY = 117;

// The CD-ROM driver's requests: categories and functions.
constexpr std::uint32_t IOCTL_CDROMDISK = 0x80;
constexpr std::uint32_t IOCTL_CDROMAUDIO = 0x81;
constexpr std::uint32_t CDROMDISK_RESETDRIVE = 0x40;
constexpr std::uint32_t CDROMDISK_GETDRIVER = 0x61;
constexpr std::uint32_t CDROMDISK_READLONG = 0x72;
constexpr std::uint32_t CDROMAUDIO_GETAUDIODISK = 0x61;
constexpr std::uint32_t CDROMAUDIO_GETAUDIOTRACK = 0x62;
// A disc image's sheet may skip track numbers (TRACK 01, TRACK 03): the
// track request for a number between the first and last track that the
// disc has no track of answers CDROM_NO_SUCH_TRACK.
constexpr APIRET CDROM_NO_SUCH_TRACK = ERROR_SECTOR_NOT_FOUND;
// This program's own request: the lead-out of the session a track lies in,
// as a 4-byte address, for the track parameter packet. A driver that knows
// no sessions answers ERROR_BAD_COMMAND.
constexpr std::uint32_t CDROMAUDIO_GETSESSIONEND = 0x7E;

// This program's own requests for copies that can be checked; a driver that
// knows neither answers ERROR_BAD_COMMAND.
// CDROMDISK_GETREADCAPS: how the drive's reads may be trusted, a ReadCaps
// record (CDROM_READ_CAPS_LENGTH bytes): the bytes of its read cache, 0 when
// it tells none, and flags: C2 error pointers can be asked for; reads are
// stable (a disc image: a second read of a sector gives the same bytes).
// CDROMDISK_READLONG_C2: as CDROMDISK_READLONG, the sectors followed by one
// byte a sector, non-zero where the drive's C2 error pointers flag any of the
// sector's bytes; ERROR_BAD_COMMAND where the drive will not give them.
constexpr std::uint32_t CDROMDISK_GETREADCAPS = 0x7C;
constexpr std::uint32_t CDROMDISK_READLONG_C2 = 0x7D;
constexpr std::uint32_t CDROM_READ_CAPS_LENGTH = 6;
constexpr std::uint32_t CDROM_READ_CAPS_CACHE_AT = 0; // little-endian 32 bits
constexpr std::uint32_t CDROM_READ_CAPS_FLAGS_AT = 4;
constexpr std::uint8_t READ_CAPS_C2_POINTERS = 0x01;
constexpr std::uint8_t READ_CAPS_STABLE = 0x02;

// This program's own request for who made the drive:
// CDROMDISK_GETINQUIRY: the signature as parameter packet; the answer a
// DriveInquiry record (CDROM_INQUIRY_LENGTH bytes): the vendor (8), product
// (16) and revision (4) of the drive's SCSI INQUIRY, as it gives them,
// padded with spaces. A disc image, or a driver that knows no such request,
// answers ERROR_BAD_COMMAND.
constexpr std::uint32_t CDROMDISK_GETINQUIRY = 0x7B;
constexpr std::uint32_t CDROM_INQUIRY_VENDOR_AT = 0;
constexpr std::uint32_t CDROM_INQUIRY_VENDOR_LENGTH = 8;
constexpr std::uint32_t CDROM_INQUIRY_PRODUCT_AT = 8;
constexpr std::uint32_t CDROM_INQUIRY_PRODUCT_LENGTH = 16;
constexpr std::uint32_t CDROM_INQUIRY_REVISION_AT = 24;
constexpr std::uint32_t CDROM_INQUIRY_REVISION_LENGTH = 4;
constexpr std::uint32_t CDROM_INQUIRY_LENGTH = 28;

// This program's own requests for what a disc tells of itself; a driver
// that knows neither answers ERROR_BAD_COMMAND, as one that knows none.
// CDROMAUDIO_GETCATALOG: the signature as parameter packet; the answer a
// DiscCatalog record (CDROM_CATALOG_LENGTH bytes): 1 when the disc has a
// media catalog number, then its 13 digits as characters.
// CDROMAUDIO_GETTRACKISRC: the track parameter packet; the answer a
// TrackIsrc record (CDROM_ISRC_LENGTH bytes): 1 when the track has an ISRC,
// then its 12 characters.
constexpr std::uint32_t CDROMAUDIO_GETCATALOG = 0x7B;
constexpr std::uint32_t CDROMAUDIO_GETTRACKISRC = 0x7A;
constexpr std::uint32_t CDROM_CATALOG_DIGITS = 13;
constexpr std::uint32_t CDROM_CATALOG_LENGTH = 1 + CDROM_CATALOG_DIGITS;
constexpr std::uint32_t CDROM_ISRC_CHARACTERS = 12;
constexpr std::uint32_t CDROM_ISRC_LENGTH = 1 + CDROM_ISRC_CHARACTERS;

// This program's own requests for what the disc's sub-channel Q tells of
// each sector, and for its CD-TEXT.
// CDROMDISK_READLONG_SUBQ: as CDROMDISK_READLONG, the sectors followed by one
// SectorPosition record (CDROM_POSITION_LENGTH bytes) a sector, in the
// sectors' order: where the Q the drive read with that sector says it lies.
// CDROMDISK_READLONG_C2_SUBQ: the sectors, their C2 flag bytes as
// CDROMDISK_READLONG_C2 gives them, then the records. Either answers
// ERROR_BAD_COMMAND where the drive gives no sub-channel with its reads.
// CDROMAUDIO_GETPOSITION: the signature as parameter packet; the answer the
// SectorPosition of the drive's current position, the sector it read last;
// ERROR_BAD_COMMAND where the drive cannot tell.
// CDROMAUDIO_GETTEXT: a TextParmPacket (the track, 0 for the disc, and the
// field); the answer the CD-TEXT's text of that field in UTF-8, without a
// terminating NUL, at most CDROM_TEXT_MAX bytes, its length the data length
// given back: 0 where the disc has none. ERROR_BAD_COMMAND where the drive
// reads no CD-TEXT.
constexpr std::uint32_t CDROMDISK_READLONG_SUBQ = 0x79;
constexpr std::uint32_t CDROMDISK_READLONG_C2_SUBQ = 0x78;
constexpr std::uint32_t CDROMAUDIO_GETPOSITION = 0x79;
constexpr std::uint32_t CDROMAUDIO_GETTEXT = 0x78;
// A SectorPosition: known is 1 for a position frame (ADR 1) whose CRC was
// right, else 0 and every other field 0. control holds the frame's control
// bits as a track's control byte does (TRACK_CONTROL_*); track 1 to 99, or
// POSITION_LEAD_OUT; index 0 in a pause; absolute the sector the frame
// names (signed, little-endian); relative the sectors from the track's
// INDEX 01 (signed, little-endian): 0 there, -1 at the pause's last sector.
constexpr std::uint32_t CDROM_POSITION_LENGTH = 12;
constexpr std::uint32_t CDROM_POSITION_KNOWN_AT = 0;
constexpr std::uint32_t CDROM_POSITION_CONTROL_AT = 1;
constexpr std::uint32_t CDROM_POSITION_TRACK_AT = 2;
constexpr std::uint32_t CDROM_POSITION_INDEX_AT = 3;
constexpr std::uint32_t CDROM_POSITION_ABSOLUTE_AT = 4;
constexpr std::uint32_t CDROM_POSITION_RELATIVE_AT = 8;
constexpr std::uint8_t POSITION_LEAD_OUT = 0xAA;
constexpr std::uint32_t CDROM_TEXT_PARM_LENGTH = 6;
constexpr std::uint32_t CDROM_TEXT_TRACK_AT = 4;
constexpr std::uint32_t CDROM_TEXT_FIELD_AT = 5;
constexpr std::uint32_t CDROM_TEXT_MAX = 1024;
// The CD-TEXT fields, in the order of their pack types 0x80 to 0x85.
constexpr std::uint8_t CD_TEXT_TITLE = 0;
constexpr std::uint8_t CD_TEXT_PERFORMER = 1;
constexpr std::uint8_t CD_TEXT_SONGWRITER = 2;
constexpr std::uint8_t CD_TEXT_COMPOSER = 3;
constexpr std::uint8_t CD_TEXT_ARRANGER = 4;
constexpr std::uint8_t CD_TEXT_MESSAGE = 5;
constexpr std::uint8_t CD_TEXT_FIELDS = 6;

// Every request packet begins with the driver's four-character signature.
constexpr std::uint32_t CDROM_SIGNATURE_LENGTH = 4;
constexpr char CDROM_DEFAULT_SIGNATURE[CDROM_SIGNATURE_LENGTH + 1] = "CD01";

// The packets as the driver reads and fills them: lengths and the offsets of
// their fields. A read request carries the addressing mode (0: logical sector
// numbers), the sector count (16 bits) and the start sector (32 bits, signed);
// a track request the track number after the signature. The disc answer is
// the first and last track and the lead-out address; a track answer its start
// address and control byte; the session answer one address.
constexpr std::uint32_t CDROM_READ_PARM_LENGTH = 14;
constexpr std::uint32_t CDROM_READ_ADDRESSING_MODE_AT = 4;
constexpr std::uint32_t CDROM_READ_SECTOR_COUNT_AT = 5;
constexpr std::uint32_t CDROM_READ_START_SECTOR_AT = 7;
constexpr std::uint32_t CDROM_TRACK_PARM_LENGTH = 5;
constexpr std::uint32_t CDROM_TRACK_NUMBER_AT = 4;
constexpr std::uint32_t CDROM_DISC_INFO_LENGTH = 6;
constexpr std::uint32_t CDROM_DISC_LEAD_OUT_AT = 2;
constexpr std::uint32_t CDROM_TRACK_ENTRY_LENGTH = 5;
constexpr std::uint32_t CDROM_TRACK_CONTROL_AT = 4;
constexpr std::uint32_t CDROM_ADDRESS_LENGTH = 4;

// The most sectors one read request may ask for; each is a raw sector of
// CDROM_RAW_SECTOR_BYTES.
constexpr std::uint32_t CDROM_MAX_SECTORS_PER_READ = 27;

// Bits of a track's control byte.
constexpr std::uint8_t TRACK_CONTROL_FOUR_CHANNEL = 0x80;
constexpr std::uint8_t TRACK_CONTROL_DATA = 0x40;
constexpr std::uint8_t TRACK_CONTROL_COPY_PERMITTED = 0x20;
constexpr std::uint8_t TRACK_CONTROL_PRE_EMPHASIS = 0x10;

// DosOpen arguments.
constexpr std::uint32_t FILE_NORMAL = 0x0000;
constexpr std::uint32_t OPEN_ACTION_FAIL_IF_NEW = 0x0000;
constexpr std::uint32_t OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
constexpr std::uint32_t OPEN_FLAGS_DASD = 0x8000;
constexpr std::uint32_t OPEN_FLAGS_WRITE_THROUGH = 0x4000;
constexpr std::uint32_t OPEN_FLAGS_FAIL_ON_ERROR = 0x2000;
constexpr std::uint32_t OPEN_FLAGS_NOINHERIT = 0x0080;
constexpr std::uint32_t OPEN_SHARE_DENYREADWRITE = 0x0010;
constexpr std::uint32_t OPEN_SHARE_DENYNONE = 0x0040;
constexpr std::uint32_t OPEN_SHARE_MASK = 0x0070;
constexpr std::uint32_t OPEN_ACCESS_READONLY = 0x0000;
// What DosOpen did, in its action result.
constexpr std::uint32_t FILE_EXISTED = 0x0001;

// Called first of all at start-up: gives the process what the rest of the
// run takes for granted. Every standard stream has a descriptor (closed ones
// are opened on the null device), and a failed write is only a failed write:
// one past the file-size limit, or to a pipe whose reader has gone, neither
// ends the process nor stops the copy. A signal that ends the process gives
// the terminal its settings back and finishes the WAV being written first.
void prepare_process();

// Opens a drive (or, on POSIX, a disc image) for direct access.
APIRET DosOpen(const char* name, HFILE* handle, std::uint32_t* action, std::uint32_t initial_size,
               std::uint32_t attribute, std::uint32_t open_flags, std::uint32_t open_mode, void* extended_attributes);

// Why the last DosOpen failed, where the drive can say more than its status
// (a disc image's sheet: the line and what is wrong there); "" otherwise.
const char* open_failure_reason();

// What the drive can add to the status of the last failed read (a disc
// image's file and what is wrong with it); "" when it has nothing to add.
const char* read_failure_reason();

// Whether `name`, by this name or any other (a link, a hard link), is one of
// the files the disc image open as `handle` reads: its sheet, a BIN, WAV or
// FLAC file it names. False for a CD drive and for a name that is not there.
// Writing such a file would destroy the disc being copied.
bool is_image_file(HFILE handle, const char* name);

// One device request. parm_length and data_length hold the lengths handed in
// and, on return, the lengths the driver gives back.
APIRET DosDevIOCtl(HFILE handle, std::uint32_t category, std::uint32_t function, void* parm,
                   std::uint32_t parm_length_max, std::uint32_t* parm_length, void* data, std::uint32_t data_length_max,
                   std::uint32_t* data_length);

APIRET DosClose(HFILE handle);

// Memory of the run's heap blocks (the track table, the read buffer, the
// write buffer). DosAllocMem gives ERROR_NOT_ENOUGH_MEMORY when it has none.
constexpr std::uint32_t PAG_READ = 0x0001;
constexpr std::uint32_t PAG_WRITE = 0x0002;
constexpr std::uint32_t PAG_COMMIT = 0x0010;
APIRET DosAllocMem(void** memory, std::uint32_t bytes, std::uint32_t flags);
APIRET DosFreeMem(void* memory);

// Sounds a tone of `frequency` hertz for `duration` milliseconds.
APIRET DosBeep(std::uint32_t frequency, std::uint32_t duration);

// The console keyboard. key_waiting never waits and takes nothing away; it is
// true when a whole key stroke is waiting. read_key waits for one key stroke,
// without echo, and gives its character code; a key without a character
// gives two codes, 0 and then the key's scan code. With no terminal to read,
// or at its end, read_key gives KEY_ENTER at once.
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESC = 27;
bool key_waiting();
int read_key();

// The local date and time now in ISO 8601 with its offset from UTC,
// "2027-01-03T07:05:09+01:00"; all zeros ("0000-00-00T00:00:00+00:00")
// where the system cannot tell it.
constexpr std::uint32_t LOCAL_TIME_CHARACTERS = 25;
struct LocalTime {
    char text[LOCAL_TIME_CHARACTERS + 1];
};
LocalTime local_time();

// Elapsed real time in milliseconds, from an arbitrary start; wraps at 2^32.
std::uint32_t milliseconds_elapsed();

// Whether the system can report on the name: a file, a directory, a
// symbolic link (even one whose target is missing), anything.
bool path_exists(const char* name);

// Creates the file, or empties the one of that name, for writing raw bytes;
// null when it cannot. Never waits for a reader: a FIFO, a socket or a
// directory of the name is refused untouched; a device is written as a file.
std::FILE* open_output_file(const char* name);

// Why the last open_output_file failed, where the system says more than that
// it did: this user may not write the file, or not create it in its folder;
// the file system is read-only. "" otherwise.
const char* output_failure_reason();

// Removes the output file of the name that a failed write left unfinished.
// Only a regular file: a link (and what it leads to), a device or anything
// else of the name stays.
void remove_unfinished_file(const char* name);

// Reads the whole of the regular file `name` into a block of DosAllocMem,
// which the caller frees with DosFreeMem: the database file of a disc, kept
// small. ERROR_OPEN_FAILED where no such file can be opened or it is not a
// regular file, ERROR_NOT_ENOUGH_MEMORY where it is longer than `max_bytes`
// or its block is refused, ERROR_READ_FAULT where its bytes cannot be read.
APIRET read_whole_file(const char* name, std::uint32_t max_bytes, void** bytes, std::uint32_t* length);

// Reads `bytes` bytes at `offset` of the file `name` into `into`: a file
// this run wrote, read back. *got tells how many there were before the
// file ended. ERROR_OPEN_FAILED where it cannot be opened, ERROR_READ_FAULT
// where its bytes cannot be read.
APIRET read_file_part(const char* name, std::uint64_t offset, void* into, std::uint32_t bytes, std::uint32_t* got);

// Whether standard output is a terminal, where it is shown unbuffered.
bool stdout_is_terminal();

// The WAV file being written, for the signals that end the process (Ctrl-C,
// Ctrl-\, SIGTERM, SIGHUP). From guard_wave_file until release_wave_file
// such a signal first puts `header` (WAVE_HEADER_BYTES, copied at the call)
// at the head of the file, with its RIFF and data sizes set for the whole
// samples that have reached the file behind it: the file is then a valid,
// shorter WAV. Release it once the finished header is in the file, before
// the file is closed.
constexpr std::uint32_t WAVE_HEADER_BYTES = 44;
constexpr std::uint32_t WAVE_RIFF_SIZE_AT = 4;  // little-endian 32 bits: the file's length less 8
constexpr std::uint32_t WAVE_DATA_SIZE_AT = 40; // little-endian 32 bits: the data's length
void guard_wave_file(std::FILE* stream, const void* header);
void release_wave_file();

// The disc IDs that MusicBrainz's own library works out from a table of
// contents: tracks `first` to `last` (1 to 99), offsets[t] where track t
// starts and offsets[0] where the lead-out does, each as a sector + 150.
// The MusicBrainz disc ID (28 characters) and the FreeDB disc ID over those
// tracks; ok is false where the library refuses the table.
constexpr std::uint32_t MUSICBRAINZ_TRACK_SLOTS = 100;
constexpr std::uint32_t MUSICBRAINZ_ID_CHARACTERS = 28;
struct MusicBrainzIds {
    bool ok;
    char disc_id[MUSICBRAINZ_ID_CHARACTERS + 1];
    std::uint32_t freedb;
};
MusicBrainzIds musicbrainz_ids(std::uint32_t first, std::uint32_t last,
                               const std::int32_t (&offsets)[MUSICBRAINZ_TRACK_SLOTS]);

// The SHA-1 digest of n bytes.
constexpr std::uint32_t SHA1_DIGEST_BYTES = 20;
struct Sha1Digest {
    std::uint8_t bytes[SHA1_DIGEST_BYTES];
};
Sha1Digest sha1_digest(const void* bytes, std::uint32_t n);

// The SHA-256 digest of n bytes.
constexpr std::uint32_t SHA256_DIGEST_BYTES = 32;
struct Sha256Digest {
    std::uint8_t bytes[SHA256_DIGEST_BYTES];
};
Sha256Digest sha256_digest(const void* bytes, std::uint32_t n);
