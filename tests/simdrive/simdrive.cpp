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
//   no-raw-data              data sectors are given as user data only; a raw read fails with 5/64/00
//   node sg | node disk      the path is a SCSI generic node, or a disk partition
//   becoming-ready SECONDS   not ready (2/04/01) for that long after the start
//   busy-ms MS               exclusive opens fail with EBUSY for that long after the start
//   medium-error LBA         reading that sector fails with 3/11/00
//   marginal-error LBA       the first read of that sector fails with 3/11/00
//   longest-command FRAMES   longer reads fail with 5/24/00
//   short-transfer FRAMES    a read moves at most that many frames, and says so only in its residue
//   no-sg-io                 the node takes no SG_IO (ENOTTY): commands only through CDROM_SEND_PACKET
//   adapter-longest FRAMES   SG_IO fails with EIO for a longer transfer, as a host adapter's limit does
//   unnamed-errors           a failed read names no sector in its sense data
//   no-residue-on-error      a failed command's residue is 0, as if it had moved all; only the sense
//                            data's INFORMATION names the sector at fault
//   tray-opens-after FRAMES  the tray opens once that many frames are read (2/3A/00)
//   speed N                  N-times speed: the disc streams at 75 N frames a second
//   counter PATH             written at exit: the commands and ioctls seen
//   virtual-clock            the program's sleeps pass at once: nanosleep adds its time to what
//                            clock_gettime(CLOCK_MONOTONIC) tells, so waits take no real time
// A sector in no track (a gap between sessions, past the lead-out) fails
// with 5/21/00; a data track read as audio with 5/64/00. A read that fails at
// a sector names it in the sense data's INFORMATION field.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <scsi/scsi.h>
#include <scsi/sg.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr int kRawBytes = 2352;
constexpr int kMaxTrack = 99;
constexpr int kMaxFds = 1024;

struct Track {
    int start;
    int control;
    int session;
    long long bin_sector; // where its sectors begin in the BIN
    int end;              // the next track's start, or its session's lead-out
};

enum class Node { cdrom, sg, disk };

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
    bool no_disc, tray_open, mounted, denied, no_full_toc, no_raw_data, no_lead_out_points, no_residue_on_error,
        unnamed_errors, no_sg_io;
    Node node;
    double becoming_ready;
    double busy_ms;
    std::vector<int> medium_errors;
    std::vector<int> marginal_errors; // fail once, then read
    int longest_command;
    int adapter_longest;
    int short_transfer;
    long long tray_opens_after;
    int speed;
    std::string counter;
    bool virtual_clock;
};

struct Counts {
    long long ioctls;
    long long commands;
    long long read_commands;
    long long failed_commands;
    long long frames;
    double drive_seconds;
    long long busy_opens; // exclusive opens refused with EBUSY
};

Disc disc;
Counts counts;
bool our_fd[kMaxFds];
bool exclusive_fd[kMaxFds];
int bin_fd = -1;
double started;
timespec skipped; // the time the sleeps passed over, with virtual-clock
std::string loaded_from;
double stream_start;

// The calls of the C library this one stands in front of.
template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t); // the program's clock: virtual where it is
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void add_time(timespec& to, const timespec& more) {
    to.tv_sec += more.tv_sec;
    to.tv_nsec += more.tv_nsec;
    if (to.tv_nsec >= 1000000000L) {
        to.tv_sec += 1;
        to.tv_nsec -= 1000000000L;
    }
}

void lay_out_bin() {
    long long position = 0;
    for (int t = disc.first_track; t <= disc.last_track; ++t) {
        Track& track = disc.tracks[t];
        const bool last_of_session = t == disc.last_track || disc.tracks[t + 1].session != track.session;
        track.end = last_of_session ? disc.session_lead_out[track.session] : disc.tracks[t + 1].start;
        track.bin_sector = position;
        position += track.end - track.start;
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
        int n = 0, start = 0, control = 0, session = 0;
        if (key == "device") {
            disc.device = text;
        } else if (key == "bin") {
            disc.bin = text;
        } else if (key == "track" && std::sscanf(line, "%*s %d %d %d %d", &n, &start, &control, &session) == 4 &&
                   n >= 1 && n <= kMaxTrack && session >= 1 && session <= kMaxTrack) {
            disc.tracks[n] = Track{start, control, session, 0, 0};
            disc.first_track = n < disc.first_track ? n : disc.first_track;
            disc.last_track = n > disc.last_track ? n : disc.last_track;
            disc.sessions = session > disc.sessions ? session : disc.sessions;
        } else if (key == "lead-out" && std::sscanf(line, "%*s %d %d", &session, &start) == 2 && session >= 1 &&
                   session <= kMaxTrack) {
            disc.session_lead_out[session] = start;
        } else if (key == "a2" && std::sscanf(line, "%*s %d %d", &session, &start) == 2 && session >= 1 &&
                   session <= kMaxTrack) {
            disc.told_lead_out[session] = start;
        } else if (key == "no-disc") {
            disc.no_disc = true;
        } else if (key == "tray-open") {
            disc.tray_open = true;
        } else if (key == "mounted") {
            disc.mounted = true;
        } else if (key == "denied") {
            disc.denied = true;
        } else if (key == "no-full-toc") {
            disc.no_full_toc = true;
        } else if (key == "no-raw-data") {
            disc.no_raw_data = true;
        } else if (key == "adapter-longest") {
            disc.adapter_longest = std::atoi(text);
        } else if (key == "no-sg-io") {
            disc.no_sg_io = true;
        } else if (key == "unnamed-errors") {
            disc.unnamed_errors = true;
        } else if (key == "no-residue-on-error") {
            disc.no_residue_on_error = true;
        } else if (key == "no-lead-out-points") {
            disc.no_lead_out_points = true;
        } else if (key == "node") {
            disc.node = std::strcmp(text, "sg") == 0 ? Node::sg : Node::disk;
        } else if (key == "becoming-ready") {
            disc.becoming_ready = std::atof(text);
        } else if (key == "busy-ms") {
            disc.busy_ms = std::atof(text);
        } else if (key == "medium-error") {
            disc.medium_errors.push_back(std::atoi(text));
        } else if (key == "marginal-error") {
            disc.marginal_errors.push_back(std::atoi(text));
        } else if (key == "longest-command") {
            disc.longest_command = std::atoi(text);
        } else if (key == "short-transfer") {
            disc.short_transfer = std::atoi(text);
        } else if (key == "tray-opens-after") {
            disc.tray_opens_after = std::atoll(text);
        } else if (key == "speed") {
            disc.speed = std::atoi(text);
        } else if (key == "counter") {
            disc.counter = text;
        } else if (key == "virtual-clock") {
            disc.virtual_clock = true;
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

bool is_ours(int fd) {
    return fd >= 0 && fd < kMaxFds && our_fd[fd];
}

// --- the drive's state -----------------------------------------------------

enum class State { ready, no_disc, tray_open, becoming_ready };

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

struct Sense {
    std::uint8_t key, asc, ascq;
    int at_fault = -1; // the sector a read failed at, or -1
};

constexpr Sense kGood{0, 0, 0};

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

// --- addresses -------------------------------------------------------------

void put_msf(std::uint8_t* at, int lba) {
    const int frames = lba + 150;
    at[0] = static_cast<std::uint8_t>(frames / 4500);
    at[1] = static_cast<std::uint8_t>(frames / 75 % 60);
    at[2] = static_cast<std::uint8_t>(frames % 75);
}

void put_be32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

void put_be16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

const Track* track_of(int lba) {
    for (int t = disc.first_track; t <= disc.last_track; ++t) {
        if (lba >= disc.tracks[t].start && lba < disc.tracks[t].end) {
            return &disc.tracks[t];
        }
    }
    return nullptr;
}

int last_session_first_track() {
    for (int t = disc.first_track; t <= disc.last_track; ++t) {
        if (disc.tracks[t].session == disc.sessions) {
            return t;
        }
    }
    return disc.first_track;
}

// --- MMC commands ----------------------------------------------------------

struct Transfer {
    std::uint8_t* buffer;
    std::uint32_t length;
    std::uint32_t moved;
};

void give(Transfer& io, const std::uint8_t* bytes, std::uint32_t size) {
    const std::uint32_t n = size < io.length ? size : io.length;
    std::memcpy(io.buffer, bytes, n);
    io.moved = n;
}

Sense inquiry(Transfer& io) {
    std::uint8_t data[36] = {0x05, 0x80, 0x05, 0x32, 31};
    std::memcpy(data + 8, "KORVEX  SIMULATED DRIVE 1.0 ", 28);
    give(io, data, sizeof data);
    return kGood;
}

Sense mode_sense(const std::uint8_t* cdb, Transfer& io) {
    if ((cdb[2] & 0x3F) != 0x2A && (cdb[2] & 0x3F) != 0x3F) {
        return Sense{5, 0x24, 0x00};
    }
    // The capabilities page: reads CD-DA, with accurate streaming.
    std::uint8_t data[8 + 28] = {};
    put_be16(data, sizeof data - 2);
    std::uint8_t* page = data + 8;
    page[0] = 0x2A;
    page[1] = 26;
    page[2] = 0x03;
    page[4] = 0x71;
    page[5] = 0x03;
    page[6] = 0x29;
    put_be16(page + 8, 8467); // 52x in kB/s
    give(io, data, sizeof data);
    return kGood;
}

Sense get_configuration(Transfer& io) {
    std::uint8_t data[8 + 8] = {};
    put_be32(data, sizeof data - 4);
    put_be16(data + 6, 0x0008); // current profile: CD-ROM
    data[9] = 0x00;             // feature 0: the profile list
    data[10] = 0x03;
    data[11] = 4;
    put_be16(data + 12, 0x0008);
    data[14] = 0x01;
    give(io, data, sizeof data);
    return kGood;
}

Sense read_toc(const std::uint8_t* cdb, Transfer& io) {
    const bool msf = (cdb[1] & 0x02) != 0;
    const int format = cdb[2] & 0x0F;
    std::vector<std::uint8_t> data(4);
    auto address = [&](std::uint8_t* at, int lba) {
        if (msf) {
            at[0] = 0;
            put_msf(at + 1, lba);
        } else {
            put_be32(at, static_cast<std::uint32_t>(lba));
        }
    };
    if (format == 0) {
        data[2] = static_cast<std::uint8_t>(disc.first_track);
        data[3] = static_cast<std::uint8_t>(disc.last_track);
        const int from = cdb[6] == 0 ? disc.first_track : cdb[6];
        if (from > disc.last_track && from != 0xAA) {
            return Sense{5, 0x24, 0x00};
        }
        for (int t = from; t <= disc.last_track + 1; ++t) {
            const bool lead_out = t > disc.last_track;
            std::uint8_t entry[8] = {};
            entry[1] = static_cast<std::uint8_t>(
                0x10 | (lead_out ? disc.tracks[disc.last_track].control : disc.tracks[t].control));
            entry[2] = static_cast<std::uint8_t>(lead_out ? 0xAA : t);
            address(entry + 4, lead_out ? disc.session_lead_out[disc.sessions] : disc.tracks[t].start);
            data.insert(data.end(), entry, entry + 8);
        }
    } else if (format == 1) {
        data[2] = 1;
        data[3] = static_cast<std::uint8_t>(disc.sessions);
        const int first = last_session_first_track();
        std::uint8_t entry[8] = {};
        entry[1] = static_cast<std::uint8_t>(0x10 | disc.tracks[first].control);
        entry[2] = static_cast<std::uint8_t>(first);
        address(entry + 4, disc.tracks[first].start);
        data.insert(data.end(), entry, entry + 8);
    } else if (format == 2 && !disc.no_full_toc) {
        data[2] = 1;
        data[3] = static_cast<std::uint8_t>(disc.sessions);
        auto descriptor = [&](int session, int control, int point, int pmin, int psec, int pframe) {
            const std::uint8_t entry[11] = {static_cast<std::uint8_t>(session),
                                            static_cast<std::uint8_t>(0x10 | control),
                                            0,
                                            static_cast<std::uint8_t>(point),
                                            0,
                                            0,
                                            0,
                                            0,
                                            static_cast<std::uint8_t>(pmin),
                                            static_cast<std::uint8_t>(psec),
                                            static_cast<std::uint8_t>(pframe)};
            data.insert(data.end(), entry, entry + 11);
        };
        for (int s = 1; s <= disc.sessions; ++s) {
            int first = 0, last = 0;
            for (int t = disc.first_track; t <= disc.last_track; ++t) {
                if (disc.tracks[t].session == s) {
                    first = first == 0 ? t : first;
                    last = t;
                }
            }
            if (first == 0) {
                continue;
            }
            const int control = disc.tracks[first].control;
            std::uint8_t at[3];
            descriptor(s, control, 0xA0, first, s > 1 ? 0x20 : 0x00, 0);
            descriptor(s, disc.tracks[last].control, 0xA1, last, 0, 0);
            put_msf(at, disc.told_lead_out[s] != 0 ? disc.told_lead_out[s] : disc.session_lead_out[s]);
            if (!disc.no_lead_out_points) {
                descriptor(s, control, 0xA2, at[0], at[1], at[2]);
            }
            for (int t = first; t <= last; ++t) {
                put_msf(at, disc.tracks[t].start);
                descriptor(s, disc.tracks[t].control, t, at[0], at[1], at[2]);
            }
        }
    } else {
        return Sense{5, 0x24, 0x00};
    }
    put_be16(data.data(), static_cast<std::uint32_t>(data.size() - 2));
    give(io, data.data(), static_cast<std::uint32_t>(data.size()));
    return kGood;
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

// READ CD: the raw sectors, or a data sector's user data alone.
Sense read_cd(const std::uint8_t* cdb, Transfer& io) {
    ++counts.read_commands;
    const State state = drive_state();
    if (state != State::ready) {
        return not_ready_sense(state);
    }
    const int expected = cdb[1] >> 2 & 0x07;
    const int lba = static_cast<int>(static_cast<std::uint32_t>(cdb[2]) << 24 | cdb[3] << 16 | cdb[4] << 8 | cdb[5]);
    int frames = cdb[6] << 16 | cdb[7] << 8 | cdb[8];
    const int fields = cdb[9] & 0xF8;
    if (disc.longest_command > 0 && frames > disc.longest_command) {
        return Sense{5, 0x24, 0x00};
    }
    if (disc.short_transfer > 0 && frames > disc.short_transfer) {
        frames = disc.short_transfer;
    }
    std::uint32_t done = 0;
    for (int i = 0; i < frames; ++i) {
        const int sector = lba + i;
        const Track* track = track_of(sector);
        if (track == nullptr) {
            return Sense{5, 0x21, 0x00, sector};
        }
        const bool data = (track->control & 0x04) != 0;
        if (data && expected == 1) {
            return Sense{5, 0x64, 0x00, sector};
        }
        if ((!data && expected > 1) || (data && disc.no_raw_data && fields != 0x10)) {
            return Sense{5, 0x64, 0x00, sector};
        }
        for (int bad : disc.medium_errors) {
            if (bad == sector) {
                return Sense{3, 0x11, 0x00, sector};
            }
        }
        for (int& marginal : disc.marginal_errors) {
            if (marginal == sector) {
                marginal = -1;
                return Sense{3, 0x11, 0x00, sector};
            }
        }
        if (disc.tray_opens_after > 0 && counts.frames >= disc.tray_opens_after) {
            return Sense{2, 0x3A, 0x02};
        }
        std::uint8_t raw[kRawBytes] = {};
        const off_t offset = static_cast<off_t>(track->bin_sector + (sector - track->start)) * kRawBytes;
        if (pread(bin_fd, raw, kRawBytes, offset) != kRawBytes) {
            return Sense{3, 0x11, 0x05, sector};
        }
        // Raw frames, or a data sector's 2048 bytes of user data.
        const bool user_data_only = data && fields == 0x10;
        const std::uint8_t* from = user_data_only ? raw + 16 : raw;
        const std::uint32_t size = user_data_only ? 2048 : kRawBytes;
        if (done + size > io.length) {
            return Sense{5, 0x24, 0x00};
        }
        std::memcpy(io.buffer + done, from, size);
        done += size;
        io.moved = done;
        ++counts.frames;
    }
    // The drive streams at its speed from its first read on, reading ahead:
    // a command ends when the disc has passed under the head up to its last
    // frame, or at once when the host comes late.
    if (disc.speed > 0) {
        if (counts.drive_seconds == 0) {
            stream_start = now();
        }
        counts.drive_seconds += frames / (75.0 * disc.speed);
        sleep_for(stream_start + counts.drive_seconds - now());
    }
    return kGood;
}

Sense run_command(const std::uint8_t* cdb, Transfer& io) {
    ++counts.commands;
    io.moved = 0;
    if (std::getenv("KORVEX_SIMDRIVE_TRACE") != nullptr) {
        std::fprintf(stderr, "simdrive: command %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x\n", cdb[0],
                     cdb[1], cdb[2], cdb[3], cdb[4], cdb[5], cdb[6], cdb[7], cdb[8], cdb[9], cdb[10], cdb[11]);
    }
    const std::uint8_t opcode = cdb[0];
    switch (opcode) {
    case 0x00: // TEST UNIT READY
        return not_ready_sense(drive_state());
    case 0x12: // INQUIRY
        return inquiry(io);
    case 0x5A: // MODE SENSE(10)
        return mode_sense(cdb, io);
    case 0x46: // GET CONFIGURATION
        return get_configuration(io);
    case 0x1E: // PREVENT ALLOW MEDIUM REMOVAL
    case 0xBB: // SET CD SPEED
        return kGood;
    default:
        break;
    }
    const State state = drive_state();
    if (state != State::ready) {
        return not_ready_sense(state);
    }
    switch (opcode) {
    case 0x43: // READ TOC/PMA/ATIP
        return read_toc(cdb, io);
    case 0xBE: // READ CD
        return read_cd(cdb, io);
    default:
        return Sense{5, 0x20, 0x00}; // invalid command operation code
    }
}

void fill_sense(std::uint8_t* at, std::uint32_t room, const Sense& sense) {
    std::uint8_t fixed[18] = {0x70, 0, sense.key, 0, 0, 0, 0, 10};
    fixed[12] = sense.asc;
    fixed[13] = sense.ascq;
    if (sense.at_fault >= 0 && !disc.unnamed_errors) {
        fixed[0] |= 0x80; // INFORMATION is valid
        put_be32(fixed + 3, static_cast<std::uint32_t>(sense.at_fault));
    }
    std::memcpy(at, fixed, room < sizeof fixed ? room : sizeof fixed);
}

int sg_io(sg_io_hdr_t* header) {
    if (disc.adapter_longest > 0 && header->dxfer_len > static_cast<unsigned>(disc.adapter_longest) * kRawBytes) {
        errno = EIO;
        return -1;
    }
    Transfer io{static_cast<std::uint8_t*>(header->dxferp), header->dxfer_len, 0};
    const Sense sense = run_command(header->cmdp, io);
    counts.failed_commands += sense.key != 0 ? 1 : 0;
    const bool failed = sense.key != 0;
    header->resid = failed && disc.no_residue_on_error ? 0 : static_cast<int>(header->dxfer_len - io.moved);
    header->sb_len_wr = 0;
    header->status = 0;
    header->masked_status = 0;
    header->host_status = 0;
    header->driver_status = 0;
    header->info = 0;
    header->duration = 1;
    if (sense.key != 0) {
        header->status = 0x02; // CHECK CONDITION
        header->masked_status = 0x01;
        header->driver_status = 0x08; // sense data given
        header->info = SG_INFO_CHECK;
        if (header->sbp != nullptr && header->mx_sb_len > 0) {
            fill_sense(header->sbp, header->mx_sb_len, sense);
            header->sb_len_wr = header->mx_sb_len < 18 ? header->mx_sb_len : 18;
        }
    }
    return 0;
}

int send_packet(cdrom_generic_command* command) {
    Transfer io{command->buffer, command->buflen, 0};
    const Sense sense = run_command(command->cmd, io);
    counts.failed_commands += sense.key != 0 ? 1 : 0;
    if (sense.key == 0) {
        command->stat = 0;
        return 0;
    }
    command->stat = 0x02;
    if (command->sense != nullptr) {
        fill_sense(reinterpret_cast<std::uint8_t*>(command->sense), sizeof(request_sense), sense);
    }
    errno = EIO;
    return -1;
}

// --- the kernel's own CD-ROM ioctls ----------------------------------------

// The kernel retries a TOC request while the drive becomes ready, 20 s at most.
int wait_for_toc() {
    for (int tries = 0; tries < 10 && drive_state() == State::becoming_ready; ++tries) {
        sleep_for(2.0);
    }
    switch (drive_state()) {
    case State::ready:
        return 0;
    case State::becoming_ready:
        errno = EIO;
        return -1;
    default:
        errno = ENOMEDIUM;
        return -1;
    }
}

void put_address(cdrom_addr& address, std::uint8_t format, int lba) {
    if (format == CDROM_MSF) {
        std::uint8_t msf[3];
        put_msf(msf, lba);
        address.msf.minute = msf[0];
        address.msf.second = msf[1];
        address.msf.frame = msf[2];
    } else {
        address.lba = lba;
    }
}

int toc_entry(cdrom_tocentry* entry) {
    const int t = entry->cdte_track;
    const bool lead_out = t == CDROM_LEADOUT;
    if (!lead_out && (t < disc.first_track || t > disc.last_track)) {
        errno = EINVAL;
        return -1;
    }
    const int lba = lead_out ? disc.session_lead_out[disc.sessions] : disc.tracks[t].start;
    const int control = disc.tracks[lead_out ? disc.last_track : t].control;
    entry->cdte_adr = 1;
    entry->cdte_ctrl = static_cast<std::uint8_t>(control) & 0x0F;
    entry->cdte_datamode = (control & 0x04) != 0 ? 1 : 0;
    put_address(entry->cdte_addr, entry->cdte_format, lba);
    return 0;
}

int multisession(cdrom_multisession* info) {
    const int lba = disc.sessions > 1 ? disc.tracks[last_session_first_track()].start : 0;
    info->xa_flag = disc.sessions > 1 ? 1 : 0;
    put_address(info->addr, info->addr_format, lba);
    return 0;
}

int disc_status() {
    bool audio = false, data = false;
    for (int t = disc.first_track; t <= disc.last_track; ++t) {
        ((disc.tracks[t].control & 0x04) != 0 ? data : audio) = true;
    }
    return audio && data ? CDS_MIXED : data ? CDS_DATA_1 : CDS_AUDIO;
}

int drive_status() {
    switch (drive_state()) {
    case State::ready:
        return CDS_DISC_OK;
    case State::tray_open:
        return CDS_TRAY_OPEN;
    case State::no_disc:
        return CDS_NO_DISC;
    case State::becoming_ready:
        break;
    }
    return CDS_DRIVE_NOT_READY;
}

int drive_ioctl(unsigned long request, void* argument) {
    ++counts.ioctls;
    if (disc.node == Node::disk && request != SG_IO) {
        errno = ENOTTY;
        return -1;
    }
    switch (request) {
    case SG_IO:
        if (disc.node == Node::disk || disc.no_sg_io) {
            errno = ENOTTY; // a partition takes no commands
            return -1;
        }
        return sg_io(static_cast<sg_io_hdr_t*>(argument));
    case CDROM_SEND_PACKET:
        return send_packet(static_cast<cdrom_generic_command*>(argument));
    case SCSI_IOCTL_GET_BUS_NUMBER:
        *static_cast<int*>(argument) = 0;
        return 0;
    case SCSI_IOCTL_GET_IDLUN: {
        auto* ids = static_cast<int*>(argument);
        ids[0] = 0;
        ids[1] = 0;
        return 0;
    }
    default:
        break;
    }
    if (disc.node == Node::sg) {
        errno = EINVAL; // a generic node knows no CD-ROM ioctls
        return -1;
    }
    switch (request) {
    case CDROM_GET_CAPABILITY:
        return CDC_CLOSE_TRAY | CDC_OPEN_TRAY | CDC_LOCK | CDC_SELECT_SPEED | CDC_MULTI_SESSION | CDC_MCN |
               CDC_MEDIA_CHANGED | CDC_PLAY_AUDIO | CDC_DRIVE_STATUS | CDC_GENERIC_PACKET;
    case CDROM_DRIVE_STATUS:
        ++counts.commands; // the kernel asks the drive with TEST UNIT READY
        return drive_status();
    case CDROM_DISC_STATUS:
        return wait_for_toc() == 0 ? disc_status() : -1;
    case CDROM_MEDIA_CHANGED:
    case CDROM_SELECT_SPEED:
    case CDROM_LOCKDOOR:
        return 0;
    case CDROMREADTOCHDR: {
        ++counts.commands;
        if (wait_for_toc() != 0) {
            return -1;
        }
        auto* header = static_cast<cdrom_tochdr*>(argument);
        header->cdth_trk0 = static_cast<std::uint8_t>(disc.first_track);
        header->cdth_trk1 = static_cast<std::uint8_t>(disc.last_track);
        return 0;
    }
    case CDROMREADTOCENTRY:
        ++counts.commands;
        return wait_for_toc() == 0 ? toc_entry(static_cast<cdrom_tocentry*>(argument)) : -1;
    case CDROMMULTISESSION:
        ++counts.commands;
        return wait_for_toc() == 0 ? multisession(static_cast<cdrom_multisession*>(argument)) : -1;
    default:
        break;
    }
    if (std::getenv("KORVEX_SIMDRIVE_TRACE") != nullptr) {
        std::fprintf(stderr, "simdrive: ioctl 0x%lx not answered\n", request);
    }
    errno = ENOTTY;
    return -1;
}

// --- files -----------------------------------------------------------------

int open_device(int flags) {
    if (disc.denied) {
        errno = EACCES;
        return -1;
    }
    const bool exclusive = (flags & O_EXCL) != 0;
    if (exclusive && (disc.mounted || (now() - started) * 1000.0 < disc.busy_ms)) {
        ++counts.busy_opens;
        errno = EBUSY;
        return -1;
    }
    if (exclusive) {
        for (bool held : exclusive_fd) {
            if (held) {
                errno = EBUSY;
                return -1;
            }
        }
    }
    if (disc.node == Node::sg && exclusive && (flags & O_ACCMODE) == O_RDONLY) {
        errno = EPERM; // a generic node is locked only for writing
        return -1;
    }
    if (disc.node == Node::cdrom && !(flags & O_NONBLOCK) && drive_state() != State::ready) {
        errno = ENOMEDIUM; // a blocking open wants a disc
        return -1;
    }
    if (bin_fd < 0 && !disc.bin.empty()) {
        bin_fd = next<int (*)(const char*, int, ...)>("open")(disc.bin.c_str(), O_RDONLY | O_CLOEXEC);
    }
    const int fd = next<int (*)(const char*, int, ...)>("open")("/dev/null", O_RDONLY | (flags & O_CLOEXEC));
    if (fd >= 0 && fd < kMaxFds) {
        our_fd[fd] = true;
        exclusive_fd[fd] = exclusive;
    }
    return fd;
}

void describe(struct stat* info) {
    std::memset(info, 0, sizeof *info);
    info->st_mode = (disc.node == Node::sg ? S_IFCHR : S_IFBLK) | 0660;
    info->st_rdev = disc.node == Node::sg ? makedev(21, 0) : disc.node == Node::disk ? makedev(8, 1) : makedev(11, 0);
    info->st_blksize = 2048;
    info->st_nlink = 1;
}

void describe64(struct stat64* info) {
    struct stat plain;
    describe(&plain);
    std::memset(info, 0, sizeof *info);
    info->st_mode = plain.st_mode;
    info->st_rdev = plain.st_rdev;
    info->st_blksize = plain.st_blksize;
    info->st_nlink = plain.st_nlink;
}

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
    std::fclose(file);
}

struct AtExit {
    ~AtExit() {
        write_counter();
    }
};
AtExit at_exit;

// A stat call on the drive is answered here, any other passed on.
template <typename Info, typename... Args>
int describe_or_next(bool drive, Info* info, const char* name, Args... args) {
    if (!drive) {
        return next<int (*)(Args...)>(name)(args...);
    }
    if constexpr (std::is_same_v<Info, struct stat>) {
        describe(info);
    } else {
        describe64(info);
    }
    return 0;
}

bool needs_mode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

constexpr int kNoDirectory = -1000; // open and open64 take no directory

// An open of the drive is answered here, any other passed on.
int open_or_next(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
    if (is_device(path)) {
        return open_device(flags);
    }
    if (dirfd == kNoDirectory) {
        return next<int (*)(const char*, int, ...)>(name)(path, flags, mode);
    }
    return next<int (*)(int, const char*, int, ...)>(name)(dirfd, path, flags, mode);
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    const mode_t mode = needs_mode(flags) ? va_arg(list, mode_t) : 0;
    va_end(list);
    return open_or_next("open", kNoDirectory, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    const mode_t mode = needs_mode(flags) ? va_arg(list, mode_t) : 0;
    va_end(list);
    return open_or_next("open64", kNoDirectory, path, flags, mode);
}

int __open_2(const char* path, int flags) {
    return is_device(path) ? open_device(flags) : next<int (*)(const char*, int)>("__open_2")(path, flags);
}

int __open64_2(const char* path, int flags) {
    return is_device(path) ? open_device(flags) : next<int (*)(const char*, int)>("__open64_2")(path, flags);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    const mode_t mode = needs_mode(flags) ? va_arg(list, mode_t) : 0;
    va_end(list);
    return open_or_next("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list list;
    va_start(list, flags);
    const mode_t mode = needs_mode(flags) ? va_arg(list, mode_t) : 0;
    va_end(list);
    return open_or_next("openat64", dirfd, path, flags, mode);
}

int clock_gettime(clockid_t clock, timespec* time) {
    const int result = next<int (*)(clockid_t, timespec*)>("clock_gettime")(clock, time);
    if (result == 0 && clock == CLOCK_MONOTONIC) { // zero until a virtual sleep
        add_time(*time, skipped);
    }
    return result;
}

int nanosleep(const timespec* wait, timespec* left) {
    if (!disc.virtual_clock) {
        return next<int (*)(const timespec*, timespec*)>("nanosleep")(wait, left);
    }
    add_time(skipped, *wait);
    if (left != nullptr) {
        *left = timespec{};
    }
    return 0;
}

int close(int fd) {
    if (is_ours(fd)) {
        our_fd[fd] = false;
        exclusive_fd[fd] = false;
    }
    return next<int (*)(int)>("close")(fd);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list list;
    va_start(list, request);
    void* argument = va_arg(list, void*);
    va_end(list);
    if (is_ours(fd)) {
        return drive_ioctl(request, argument);
    }
    return next<int (*)(int, unsigned long, void*)>("ioctl")(fd, request, argument);
}

int stat(const char* path, struct stat* info) {
    return describe_or_next(is_device(path), info, "stat", path, info);
}

int lstat(const char* path, struct stat* info) {
    return describe_or_next(is_device(path), info, "lstat", path, info);
}

int fstat(int fd, struct stat* info) {
    return describe_or_next(is_ours(fd), info, "fstat", fd, info);
}

int stat64(const char* path, struct stat64* info) {
    return describe_or_next(is_device(path), info, "stat64", path, info);
}

int lstat64(const char* path, struct stat64* info) {
    return describe_or_next(is_device(path), info, "lstat64", path, info);
}

int fstat64(int fd, struct stat64* info) {
    return describe_or_next(is_ours(fd), info, "fstat64", fd, info);
}

int fstatat(int dirfd, const char* path, struct stat* info, int flags) {
    return describe_or_next(is_device(path), info, "fstatat", dirfd, path, info, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* info, int flags) {
    return describe_or_next(is_device(path), info, "fstatat64", dirfd, path, info, flags);
}

// The entry points of programs built against a glibc before 2.33.
int __xstat(int version, const char* path, struct stat* info) {
    return describe_or_next(is_device(path), info, "__xstat", version, path, info);
}

int __lxstat(int version, const char* path, struct stat* info) {
    return describe_or_next(is_device(path), info, "__lxstat", version, path, info);
}

int __fxstat(int version, int fd, struct stat* info) {
    return describe_or_next(is_ours(fd), info, "__fxstat", version, fd, info);
}

int __xstat64(int version, const char* path, struct stat64* info) {
    return describe_or_next(is_device(path), info, "__xstat64", version, path, info);
}

int __lxstat64(int version, const char* path, struct stat64* info) {
    return describe_or_next(is_device(path), info, "__lxstat64", version, path, info);
}

int __fxstat64(int version, int fd, struct stat64* info) {
    return describe_or_next(is_ours(fd), info, "__fxstat64", version, fd, info);
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* info) {
    const bool empty_path = path[0] == '\0' && (flags & AT_EMPTY_PATH) != 0;
    if (is_device(path) || (empty_path && is_ours(dirfd))) {
        struct stat plain;
        describe(&plain);
        std::memset(info, 0, sizeof *info);
        info->stx_mask = STATX_TYPE | STATX_MODE | STATX_NLINK;
        info->stx_mode = static_cast<std::uint16_t>(plain.st_mode);
        info->stx_nlink = 1;
        info->stx_blksize = 2048;
        info->stx_rdev_major = major(plain.st_rdev);
        info->stx_rdev_minor = minor(plain.st_rdev);
        return 0;
    }
    return next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx")(dirfd, path, flags, mask, info);
}

} // extern "C"
