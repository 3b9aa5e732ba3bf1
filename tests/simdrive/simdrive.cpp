// simdrive: a library preloaded into a program that makes one path look like
// a Linux CD-ROM block device with a disc in it, answering the system calls
// libcdio's Linux driver makes as the kernel and an MMC drive would.
//
// KORVEX_SIMDRIVE names a description file, one setting a line:
//   device PATH              the path that is the drive
//   bin PATH                 the disc's sectors, 2352 bytes each, track after track
//   track N START CONTROL SESSION   (CONTROL as in the TOC: 4 = data, 2 = copy permitted, 1 = pre-emphasis)
//   lead-out SESSION LBA     where each session's lead-out starts
//   no-disc | tray-open | mounted | denied | no-full-toc
//   no-lead-out-points       the full TOC names no session's lead-out (no point A2)
//   a2 SESSION LBA           the full TOC names that session's lead-out there, wherever it is
//   toc-trailing-bytes       the full TOC moves 11 bytes more than its length tells: a lead-out
//                            descriptor of session 7, which the disc does not have
//   stray-lead-out SESSION LBA
//                            the full TOC also names a lead-out of that session (up to 255), though
//                            the disc has fewer
//   no-raw-data              data sectors are given as user data only; a raw read fails with 5/64/00
//   node sg | node disk      the path is a SCSI generic node, or a disk partition
//   group GID                the node belongs to that group (else to group 0); with denied, the
//                            user is in none that may open it
//   becoming-ready SECONDS   not ready (2/04/01) for that long after the start
//   busy-ms MS               exclusive opens fail with EBUSY for that long after the start
//   medium-error LBA         reading that sector fails with 3/11/00
//   marginal-error LBA       the first read of that sector fails with 3/11/00
//   longest-command FRAMES   longer reads fail with 5/24/00
//   short-transfer FRAMES    a read moves at most that many frames, and says so only in its residue
//   partial-transfer BYTES   a read moves at most that many bytes, whole frames or not, and says so
//                            only in its residue; the bytes after them are left as 0xEE
//   no-sg-io                 the node takes no SG_IO (ENOTTY): commands only through CDROM_SEND_PACKET
//   no-sg-io-einval          the same, SG_IO failing with EINVAL
//   adapter-longest FRAMES   SG_IO fails with EIO for a longer transfer, as a host adapter's limit does
//   unnamed-errors           a failed read names no sector in its sense data
//   invalid-information      a failed read's sense data has VALID clear, yet its INFORMATION
//                            holds the sector after the one at fault; the residue is the true one
//   information-past-command a failed read's sense data names, as valid, the first sector after the
//                            command's last
//   descriptor-sense         sense data in descriptor format (0x72): a sense-key-specific descriptor,
//                            then, for a read failed at a sector, the information descriptor
//   wide-information         with descriptor-sense, the information descriptor's 64 bits name, as
//                            valid, the sector after the one at fault plus 2^32; fixed format names none
//   empty-read LBA           a read reaching that sector ends before it with GOOD status, telling so
//                            in its residue: one that starts at it moves nothing and says GOOD
//   open-no-medium           every open of the path fails with ENOMEDIUM, as a driver that asks for
//                            a disc at the open even of a non-blocking descriptor
//   no-residue-on-error      a failed command's residue is 0, as if it had moved all; only the sense
//                            data's INFORMATION names the sector at fault
//   no-medium-after FRAMES   once that many frames are read, SG_IO fails with ENOMEDIUM, as the
//                            kernel's for a disc gone from the drive
//   tray-opens-after FRAMES  the tray opens once that many frames are read (2/3A/00)
//   signal-after FRAMES SIGNAL
//                            once that many frames are read, the next READ CD first sends the
//                            program signal number SIGNAL, as a user or the system would at that
//                            moment of a copy
//   speed N                  N-times speed: the disc streams at 75 N frames a second
//   counter PATH             written at exit and at each close of the drive: the commands and
//                            ioctls seen
//   virtual-clock            the program's sleeps pass at once: nanosleep adds its time to what
//                            clock_gettime(CLOCK_MONOTONIC) tells, so waits take no real time
//   read-offset N            the drive's sample p is the disc's sample p - N: a read of an audio
//                            sector s gives the disc's samples from s * 588 - N on, silence where
//                            they lie in no track (the BIN holds the disc's true samples)
//   lead-in-readable         sectors -150 to -1 are read too (silence, or the disc's samples that
//                            the read offset brings there)
//   lead-out-readable FRAMES that many sectors from the last lead-out on are read too
//   wrong-reads LBA K        the first K readings of that sector from the disc give wrong bytes
//                            without an error; K = 0: every reading, each wrong in another way
//   c2-wrong-reads LBA K     the same, the wrong bytes flagged in the C2 error pointers
//   c2-fixed LBA             every reading of that sector gives the same wrong bytes, flagged
//   no-c2                    a read asking for C2 error pointers fails with 5/24/00, though the
//                            capabilities page says the drive gives them
//   c2-unsupported           the capabilities page (2Ah) says the drive gives no C2 pointers
//   c2-with-block-error      C2 pointers asked for alone (error field 01b) fail with 5/24/00; the
//                            drive gives them only with their block error byte and a pad (10b)
//   block-descriptor         MODE SENSE gives a block descriptor before the capabilities page
//   catalog DIGITS           READ SUB-CHANNEL (format 02h) gives these 13 digits as the media catalog
//                            number, MCVal set; without it MCVal is clear and the digits zero
//   isrc TRACK CODE          READ SUB-CHANNEL (format 03h) gives CODE as that track's ISRC, TCVal
//                            set; for a track without one TCVal is clear
//   codes-not-valid          READ SUB-CHANNEL gives the catalog and ISRCs with MCVal and TCVal clear
//   vendor WORD              INQUIRY gives WORD as the vendor (8 characters, space padded;
//                            else KORVEX), product WORD (16; else SIMULATED DRIVE) and
//   product WORD             revision WORD (4; else 1.0)
//   revision WORD
//   cache FRAMES             a read of a sector among the last FRAMES sectors read, from the disc
//                            or the cache, answers from the cache: that reading again, not a new
//                            one, and the sector is again the one read last; the capabilities
//                            page tells a buffer of FRAMES * 2352 / 1024 KiB (else 0)
// sub_channel_settings.cpp lists the settings of the sub-channel and CD-TEXT.
// A sector in no track (a gap between sessions, past the lead-out) fails
// with 5/21/00; a data track read as audio with 5/64/00. A read that fails at
// a sector names it in the sense data's INFORMATION field. The counter file
// also tells how often each sector was read from the disc (not the cache):
// a line "disc-reads FIRST LAST N" for each run of sectors read N times.
//
// This file reads the description and keeps the drive's state;
// mmc_commands.cpp answers the MMC commands, kernel_ioctls.cpp the ioctls of
// the node, system_calls.cpp the C library's calls it stands in front of.
#include "tests/simdrive/simdrive.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace simdrive {

Disc disc;
Counts counts;
int bin_fd = -1;
double started;

namespace {

std::string loaded_from;

// The knobs that are a word alone.
const struct {
    const char* word;
    bool Disc::*knob;
} kSwitches[] = {
    {"no-disc", &Disc::no_disc},
    {"tray-open", &Disc::tray_open},
    {"mounted", &Disc::mounted},
    {"denied", &Disc::denied},
    {"no-full-toc", &Disc::no_full_toc},
    {"no-raw-data", &Disc::no_raw_data},
    {"no-sg-io", &Disc::no_sg_io},
    {"no-sg-io-einval", &Disc::sg_io_einval},
    {"no-residue-on-error", &Disc::no_residue_on_error},
    {"no-lead-out-points", &Disc::no_lead_out_points},
    {"open-no-medium", &Disc::open_no_medium},
    {"descriptor-sense", &Disc::descriptor_sense},
    {"toc-trailing-bytes", &Disc::toc_trailing_bytes},
    {"virtual-clock", &Disc::virtual_clock},
    {"lead-in-readable", &Disc::lead_in_readable},
    {"no-c2", &Disc::no_c2},
    {"c2-unsupported", &Disc::c2_unsupported},
    {"c2-with-block-error", &Disc::c2_block_only},
    {"block-descriptor", &Disc::block_descriptor},
    {"codes-not-valid", &Disc::codes_not_valid},
};

// The ways of naming the sector at fault, by their knob.
const struct {
    const char* word;
    Naming naming;
} kNamings[] = {
    {"unnamed-errors", Naming::unnamed},
    {"invalid-information", Naming::invalid_field},
    {"information-past-command", Naming::past_command},
    {"wide-information", Naming::wide},
};

void lay_out_bin() {
    long long position = 0;
    for (int t = disc.first_track; t <= disc.last_track; ++t) {
        Track& track = disc.tracks[t];
        const bool last_of_session = t == disc.last_track || disc.tracks[t + 1].session != track.session;
        track.end = last_of_session ? disc.session_lead_out[track.session] : disc.tracks[t + 1].start;
        const int pause = track.indexes.at[0];
        track.first = t == disc.first_track && pause >= 0 && pause < track.start ? pause : track.start;
        track.bin_sector = position;
        position += track.end - track.first;
    }
}

struct AtExit {
    ~AtExit() {
        write_counter();
    }
};
AtExit at_exit;

} // namespace

void write_counter() {
    if (disc.counter.empty()) {
        return;
    }
    std::FILE* file = std::fopen(disc.counter.c_str(), "w");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file,
                 "ioctls %lld\ncommands %lld\nread-commands %lld\nfailed-commands %lld\nframes %lld\n"
                 "drive-seconds %.6f\nbusy-opens %lld\n",
                 counts.ioctls, counts.commands, counts.read_commands, counts.failed_commands, counts.frames,
                 counts.drive_seconds, counts.busy_opens);
    // Runs of sectors read from the disc equally often.
    const auto& readings = counts.sector_readings;
    for (auto run = readings.begin(); run != readings.end();) {
        auto last = run;
        auto next_one = std::next(run);
        while (next_one != readings.end() && next_one->first == last->first + 1 && next_one->second == run->second) {
            last = next_one++;
        }
        std::fprintf(file, "disc-reads %d %d %lld\n", run->first, last->first, run->second);
        run = next_one;
    }
    std::fclose(file);
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t); // the program's clock: virtual where it is
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void sleep_for(double seconds) {
    if (seconds <= 0) {
        return;
    }
    timespec t{};
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// The description is read again whenever KORVEX_SIMDRIVE names another
// file, so that a test process can put a new disc into its own drive.
void load() {
    const char* path = std::getenv("KORVEX_SIMDRIVE");
    const std::string name = path != nullptr ? path : "";
    if (disc.loaded && name == loaded_from) {
        return;
    }
    loaded_from = name;
    disc = Disc{};
    counts = Counts{};
    empty_cache();
    if (bin_fd >= 0) {
        next<int (*)(int)>("close")(bin_fd);
        bin_fd = -1;
    }
    disc.loaded = true;
    disc.first_track = kMaxTrack + 1;
    started = now();
    std::FILE* file = path != nullptr ? std::fopen(path, "r") : nullptr;
    if (file == nullptr) {
        return;
    }
    char line[512];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        char word[64] = "";
        char text[448] = "";
        std::sscanf(line, "%63s %447s", word, text);
        const std::string key = word;
        if (read_sub_channel_setting(key, line)) {
            continue;
        }
        int n = 0, start = 0, control = 0, session = 0;
        for (const auto& knob : kSwitches) {
            if (key == knob.word) {
                disc.*knob.knob = true;
            }
        }
        for (const auto& knob : kNamings) {
            if (key == knob.word) {
                disc.naming = knob.naming;
            }
        }
        if (key == "device") {
            disc.device = text;
        } else if (key == "bin") {
            disc.bin = text;
        } else if (key == "track" && std::sscanf(line, "%*s %d %d %d %d", &n, &start, &control, &session) == 4 &&
                   n >= 1 && n <= kMaxTrack && session >= 1 && session <= kMaxTrack) {
            disc.tracks[n].start = start;
            disc.tracks[n].control = control;
            disc.tracks[n].session = session;
            disc.first_track = n < disc.first_track ? n : disc.first_track;
            disc.last_track = n > disc.last_track ? n : disc.last_track;
            disc.sessions = session > disc.sessions ? session : disc.sessions;
        } else if (key == "lead-out" && std::sscanf(line, "%*s %d %d", &session, &start) == 2 && session >= 1 &&
                   session <= kMaxTrack) {
            disc.session_lead_out[session] = start;
        } else if (key == "a2" && std::sscanf(line, "%*s %d %d", &session, &start) == 2 && session >= 1 &&
                   session <= kMaxTrack) {
            disc.told_lead_out[session] = start;
        } else if (key == "stray-lead-out" && std::sscanf(line, "%*s %d %d", &session, &start) == 2 && session >= 1 &&
                   session <= 255) {
            disc.stray_session = session;
            disc.stray_lead_out = start;
        } else if (key == "adapter-longest") {
            disc.adapter_longest = std::atoi(text);
        } else if (key == "group") {
            disc.group = static_cast<unsigned>(std::strtoul(text, nullptr, 10));
        } else if (key == "node") {
            disc.node = std::strcmp(text, "sg") == 0 ? Node::sg : Node::disk;
        } else if (key == "becoming-ready") {
            disc.becoming_ready = std::atof(text);
        } else if (key == "busy-ms") {
            disc.busy_ms = std::atof(text);
        } else if (key == "medium-error") {
            disc.medium_errors.push_back(std::atoi(text));
        } else if (key == "empty-read") {
            disc.empty_reads.push_back(std::atoi(text));
        } else if (key == "marginal-error") {
            disc.marginal_errors.push_back(std::atoi(text));
        } else if (key == "longest-command") {
            disc.longest_command = std::atoi(text);
        } else if (key == "partial-transfer") {
            disc.partial_transfer = std::atoi(text);
        } else if (key == "short-transfer") {
            disc.short_transfer = std::atoi(text);
        } else if (key == "no-medium-after") {
            disc.no_medium_after = std::atoll(text);
        } else if (key == "tray-opens-after") {
            disc.tray_opens_after = std::atoll(text);
        } else if (key == "signal-after") {
            if (std::sscanf(line, "%*s %lld %d", &disc.signal_after, &disc.signal_number) != 2) {
                disc.signal_number = 0;
            }
        } else if (key == "speed") {
            disc.speed = std::atoi(text);
        } else if ((key == "wrong-reads" || key == "c2-wrong-reads") &&
                   std::sscanf(line, "%*s %d %d", &start, &n) == 2 && n >= 0) {
            disc.wrong_reads.push_back(WrongReads{start, n, key == "c2-wrong-reads", false});
        } else if (key == "c2-fixed") {
            disc.wrong_reads.push_back(WrongReads{std::atoi(text), 0, true, true});
        } else if (key == "read-offset") {
            disc.read_offset = std::atoi(text);
        } else if (key == "lead-out-readable") {
            disc.lead_out_readable = std::atoi(text);
        } else if (key == "cache") {
            disc.cache_frames = std::atoi(text);
        } else if (key == "catalog") {
            disc.catalog = text;
        } else if (key == "isrc" && std::sscanf(line, "%*s %d %447s", &n, text) == 2 && n >= 1 && n <= kMaxTrack) {
            disc.isrc[n] = text;
        } else if (key == "vendor") {
            disc.vendor = text;
        } else if (key == "product") {
            disc.product = text;
        } else if (key == "revision") {
            disc.revision = text;
        } else if (key == "counter") {
            disc.counter = text;
        }
    }
    std::fclose(file);
    started = now();
    disc.configured = !disc.device.empty();
    if (disc.first_track <= disc.last_track) {
        lay_out_bin();
    }
}

bool is_device(const char* path) {
    load();
    return disc.configured && disc.device == path;
}

State drive_state() {
    if (disc.tray_open || (disc.tray_opens_after > 0 && counts.frames >= disc.tray_opens_after)) {
        return State::tray_open;
    }
    if (disc.no_disc) {
        return State::no_disc;
    }
    if (now() - started < disc.becoming_ready) {
        return State::becoming_ready;
    }
    return State::ready;
}

Sense not_ready_sense(State state) {
    switch (state) {
    case State::tray_open:
        return Sense{2, 0x3A, 0x02};
    case State::no_disc:
        return Sense{2, 0x3A, 0x01};
    case State::becoming_ready:
        return Sense{2, 0x04, 0x01};
    case State::ready:
        break;
    }
    return kGood;
}

} // namespace simdrive
