// What the parts of simdrive share: the disc as its description sets it, the
// drive's counts and state, the sense data of its answers. Internal to
// simdrive; the head of simdrive.cpp lists the description's settings.
#pragma once

#include "platform/disc_arithmetic.h"

#include <dlfcn.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace simdrive {

constexpr int kRawBytes = static_cast<int>(CDROM_RAW_SECTOR_BYTES);
constexpr int kMaxTrack = 99;
constexpr int kMaxIndex = 99;
constexpr int kQBytes = 16; // the formatted Q: ten bytes, the CRC, four zero

struct Indexes {
    int at[kMaxIndex + 1]; // where each index of a track begins, or -1
};

constexpr Indexes no_indexes() {
    Indexes indexes{};
    for (int& at : indexes.at) {
        at = -1;
    }
    return indexes;
}

struct Track {
    int start;
    int control;
    int session;
    long long bin_sector;           // where its sectors begin in the BIN
    int end;                        // the next track's start, or its session's lead-out
    int first = 0;                  // its first sector in the BIN: its start, or the first track's INDEX 00
    Indexes indexes = no_indexes(); // INDEX 00 (its pause) and INDEX 02 on, as the sub-channel tells them
    bool q_pre_emphasis = false;    // the Q's control bits tell pre-emphasis, the TOC's not
};

// A CD-TEXT string of the disc (track 0) or a track.
struct CdText {
    int pack_type; // 0x80 TITLE to 0x85 MESSAGE
    int track;
    std::string text;
};

enum class Node { cdrom, sg, disk };

// What a failed read's sense data says of the sector at fault.
enum class Naming {
    named,         // INFORMATION valid, the sector at fault
    unnamed,       // VALID clear, INFORMATION zero
    invalid_field, // VALID clear, INFORMATION the sector after the one at fault
    past_command,  // INFORMATION valid, the first sector after the command
    wide,          // INFORMATION valid, 2^32 past the sector after the one at fault (descriptor format)
};

// Readings of a sector that give wrong bytes without an error.
struct WrongReads {
    int sector;
    int first_reads; // the first this many readings from the disc, or 0 for every one
    bool flagged;    // the C2 pointers flag the wrong bytes
    bool fixed;      // the same wrong bytes every time
};

struct Disc {
    bool loaded;
    bool configured;
    std::string device;
    std::string bin;
    int first_track;
    int last_track;
    Track tracks[kMaxTrack + 1];
    int sessions;
    int session_lead_out[kMaxTrack + 1];
    int told_lead_out[kMaxTrack + 1]; // by a2, else 0
    int stray_session;                // a lead-out descriptor of this session too, or 0
    int stray_lead_out;
    bool no_disc, tray_open, mounted, denied, no_full_toc, no_raw_data, no_lead_out_points, no_residue_on_error,
        no_sg_io, sg_io_einval, open_no_medium, descriptor_sense, toc_trailing_bytes;
    Naming naming;
    Node node;
    unsigned group; // the group that owns the node
    double becoming_ready;
    double busy_ms;
    std::vector<int> medium_errors;
    std::vector<int> marginal_errors; // fail once, then read
    std::vector<int> empty_reads;     // a read stops before it with GOOD status
    std::vector<WrongReads> wrong_reads;
    int read_offset; // samples: the drive's sample p is the disc's p - read_offset
    bool lead_in_readable, no_c2, c2_unsupported, c2_block_only, block_descriptor;
    int lead_out_readable; // frames past the lead-out the drive reads
    int cache_frames;
    int longest_command;
    int adapter_longest;
    int short_transfer;
    int partial_transfer; // bytes, not whole frames
    long long tray_opens_after;
    long long no_medium_after; // frames read before SG_IO fails with ENOMEDIUM
    long long signal_after;    // frames read before the process gets signal_number, if not 0
    int signal_number;
    int speed;
    std::string counter;
    bool virtual_clock;
    std::string vendor = "KORVEX"; // INQUIRY's fields, padded with spaces
    std::string product = "SIMULATED DRIVE";
    std::string revision = "1.0";
    std::string catalog; // the media catalog number READ SUB-CHANNEL gives, or ""
    std::string isrc[kMaxTrack + 1];
    bool codes_not_valid; // given with MCVal and TCVal clear // a track's ISRC READ SUB-CHANNEL gives, or ""
    std::vector<CdText> cd_text;
    std::vector<int> bad_q_crcs; // sectors whose Q has a wrong CRC
    std::vector<int> bad_packs;  // CD-TEXT packs (from 0) with a wrong CRC
    int q_shift;                 // READ CD gives the Q of the sector this many after each
    bool binary_q, no_sub_channel_reads, no_cd_text;
    int last_read = -1; // the sector read last, for READ SUB-CHANNEL's current position
};

struct Counts {
    long long ioctls;
    long long commands;
    long long read_commands;
    long long failed_commands;
    long long frames;
    double drive_seconds;
    long long busy_opens;                     // exclusive opens refused with EBUSY
    std::map<int, long long> sector_readings; // how often each sector was read from the disc, not the cache
};

extern Disc disc;
extern Counts counts;
extern int bin_fd;     // the BIN, open from the drive's first open on
extern double started; // when the description was read, on the program's clock

// The calls of the C library this one stands in front of.
template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The program's monotonic clock, in seconds: virtual where it is.
double now();
void sleep_for(double seconds);

// The counts into the counter file the description names, if any.
void write_counter();

// Reads the description named by KORVEX_SIMDRIVE, again whenever it names
// another file.
void load();
bool is_device(const char* path);

enum class State { ready, no_disc, tray_open, becoming_ready };

State drive_state();

struct Sense {
    std::uint8_t key, asc, ascq;
    int at_fault = -1;    // the sector a read failed at, or -1
    int command_end = -1; // one past the failed read's last sector
};

constexpr Sense kGood{0, 0, 0};

Sense not_ready_sense(State state);

// The address of `lba` as minute, second and frame.
void put_msf(std::uint8_t* at, int lba);
int last_session_first_track();

struct Transfer {
    std::uint8_t* buffer;
    std::uint32_t length;
    std::uint32_t moved;
};

// The CRC of the sub-channel and of CD-TEXT packs: CRC-16 x^16 + x^12 + x^5 + 1
// from zero, inverted.
std::uint16_t sub_channel_crc(const std::uint8_t* bytes, int length);

// The formatted Q of `sector` (kQBytes bytes at `q`), with the knobs'
// faults.
void q_of_sector(int sector, std::uint8_t* q);

// READ SUB-CHANNEL's current position of `sector` from its ADR/control byte
// on: control, track, index, absolute and relative address; the bytes put.
int current_position(std::uint8_t* at, int sector, bool msf);

// Reads a description line that sets the sub-channel or CD-TEXT; false for
// any other.
bool read_sub_channel_setting(const std::string& key, const char* line);

// READ TOC/PMA/ATIP format 5's answer: the CD-TEXT packs.
Sense read_cd_text(Transfer& io);

// Forgets the readings the drive's cache holds: a new disc.
void empty_cache();

// READ CD's answer, its data in `io`.
Sense read_cd(const std::uint8_t* cdb, Transfer& io);

// READ SUB-CHANNEL's answer, its data in `io`.
Sense read_sub_channel(const std::uint8_t* cdb, Transfer& io);

// An MMC command's answer, its data in `io`.
Sense run_command(const std::uint8_t* cdb, Transfer& io);

// The sense data of `sense` into `room` bytes at `at`, in the form the
// description asks for; the bytes written.
std::uint32_t fill_sense(std::uint8_t* at, std::uint32_t room, const Sense& sense);

// The ioctls of the drive's node.
int drive_ioctl(unsigned long request, void* argument);

} // namespace simdrive
