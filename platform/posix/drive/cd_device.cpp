#include "platform/posix/drive/cd_drive.h"

#include "platform/posix/drive/cdio_disc.h"
#include "platform/posix/drive/device_node.h"
#include "platform/posix/drive/scsi_command.h"
#include "platform/posix/system_status.h"

#include <cdio/cdio.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A drive still spinning up is waited for this long; a momentary exclusive
// open by someone else (a device manager's probe) this long.
constexpr double kReadyWaitSeconds = 30.0;
constexpr double kReadyPollSeconds = 0.25;
constexpr double kBusyWaitSeconds = 0.5;
constexpr double kBusyPollSeconds = 0.05;

constexpr std::uint8_t kReadCd = 0xBE;
constexpr std::uint8_t kAnySectorType = 0x00;
constexpr std::uint8_t kWholeSector = 0xF8; // sync, headers, user data, EDC/ECC: 2352 bytes of any track
constexpr std::uint8_t kReadCdLength = 12;

constexpr std::uint8_t kReadToc = 0x43;
constexpr std::uint8_t kFullToc = 0x02; // format 2: the raw TOC of every session
constexpr std::uint8_t kReadTocLength = 10;
constexpr std::uint32_t kFullTocBytes = 4 + 11 * 120;
constexpr std::uint8_t kLeadOutPoint = 0xA2;
constexpr std::uint32_t kDescriptorBytes = 11;

double seconds_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void pause_for(double seconds) {
    timespec wait{0, static_cast<long>(seconds * 1e9)};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

constexpr int kDeviceFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// The exclusive descriptor; an EBUSY is tried again for a moment.
int open_exclusive(const char* path) {
    const double until = seconds_now() + kBusyWaitSeconds;
    for (;;) {
        const int fd = open(path, kDeviceFlags | O_EXCL);
        if (fd >= 0 || errno != EBUSY || seconds_now() >= until) {
            return fd;
        }
        pause_for(kBusyPollSeconds);
    }
}

// No disc or an open tray fails at once; a drive becoming ready is polled.
APIRET wait_until_ready(int fd) {
    const double until = seconds_now() + kReadyWaitSeconds;
    for (;;) {
        switch (cd_drive_state(fd)) {
        case DriveState::disc:
            return NO_ERROR;
        case DriveState::no_disc:
            return ERROR_NOT_READY;
        case DriveState::becoming_ready:
            break;
        }
        if (seconds_now() >= until) {
            return ERROR_NOT_READY;
        }
        pause_for(kReadyPollSeconds);
    }
}

// The sectors of a failed read of [lba, lba + count) before the one its
// sense data names as at fault; none when it names none.
std::uint32_t sectors_before_fault(const Sense& sense, std::uint32_t lba, std::uint32_t count) {
    if (!sense.info_valid || sense.information < lba) {
        return 0;
    }
    const std::uint32_t before = sense.information - lba;
    return before < count - 1 ? before : count - 1;
}

// libcdio's own read, which tells no residue.
APIRET read_through_cdio(const OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                         std::uint32_t& moved) {
    const int code = cdio_read_audio_sectors(drive.cdio, buffer, start, count);
    moved = code == DRIVER_OP_SUCCESS ? count : 0;
    return status_of_cdio(code, ERROR_CRC);
}

// One READ CD of `count` whole sectors into `buffer`; `moved` counts the
// whole sectors the drive transferred, also when it fails.
APIRET read_command(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                    std::uint32_t& moved, bool& refused) {
    moved = 0;
    refused = false;
    if (drive.no_pass_through) {
        return read_through_cdio(drive, start, count, buffer, moved);
    }
    const auto lba = static_cast<std::uint32_t>(start);
    const std::uint8_t cdb[kReadCdLength] = {kReadCd,
                                             kAnySectorType,
                                             static_cast<std::uint8_t>(lba >> 24),
                                             static_cast<std::uint8_t>(lba >> 16),
                                             static_cast<std::uint8_t>(lba >> 8),
                                             static_cast<std::uint8_t>(lba),
                                             static_cast<std::uint8_t>(count >> 16),
                                             static_cast<std::uint8_t>(count >> 8),
                                             static_cast<std::uint8_t>(count),
                                             kWholeSector,
                                             0, // no subchannel
                                             0};
    const CommandResult result =
        run_read_command(drive.hold_fd, cdb, kReadCdLength, buffer, count * CDROM_RAW_SECTOR_BYTES);
    if (!result.sent && means_no_pass_through(result.error)) {
        drive.no_pass_through = true;
        return read_through_cdio(drive, start, count, buffer, moved);
    }
    if (!result.sent) {
        // The kernel fails a transfer longer than the adapter takes with EIO.
        refused = result.error == EIO;
        return refused ? ERROR_BAD_COMMAND : result.error == ENOMEDIUM ? ERROR_NOT_READY : ERROR_GEN_FAILURE;
    }
    if (!result.good) {
        // Many host adapters leave the residue at 0 on an error, as if all
        // had moved: only the sector the sense data names as at fault
        // tells how far the drive got.
        refused = refused_command(result.sense);
        moved = refused ? 0 : sectors_before_fault(result.sense, lba, count);
        return status_of_sense(result.sense);
    }
    moved = result.moved / CDROM_RAW_SECTOR_BYTES;
    // A good status that moved nothing is no read.
    return moved == 0 ? ERROR_CRC : NO_ERROR;
}

// Sectors [start, start + count) in as few commands as the drive allows. A
// medium error at a sector the drive names is tried again alone; one it
// does not name is found by halving the failing run, without keeping the
// smaller size for the reads after it; a command the drive refuses as too
// long is halved for good.
APIRET read_run(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer, std::uint32_t& done) {
    done = 0;
    while (done < count) {
        const std::uint32_t left = count - done;
        const std::uint32_t chunk = left < drive.device_chunk ? left : drive.device_chunk;
        std::uint32_t moved = 0;
        bool refused = false;
        const std::int32_t at = start + static_cast<std::int32_t>(done);
        std::uint8_t* into = buffer + done * CDROM_RAW_SECTOR_BYTES;
        const APIRET status = read_command(drive, at, chunk, into, moved, refused);
        done += moved;
        if (status == NO_ERROR) {
            continue; // a short transfer asks for the rest
        }
        if (refused && chunk > 1) {
            drive.device_chunk = chunk / 2;
            continue;
        }
        // Only a medium error is worth searching for the sector at fault:
        // a sector out of range, of another mode or a drive not ready
        // fails the same way however the run is cut.
        if (chunk - moved <= 1 || status != ERROR_CRC) {
            return status;
        }
        // The drive named the sector at fault: that sector alone, once,
        // rather than halving through it again.
        if (moved > 0) {
            std::uint32_t again_done = 0;
            const APIRET again = read_run(drive, start + static_cast<std::int32_t>(done), 1,
                                          buffer + done * CDROM_RAW_SECTOR_BYTES, again_done);
            done += again_done;
            if (again != NO_ERROR) {
                return again;
            }
            continue;
        }
        // Halve the failing run: the first half, then the rest.
        const std::uint32_t failing = chunk - moved;
        std::uint32_t half_done = 0;
        const std::int32_t from = start + static_cast<std::int32_t>(done);
        const APIRET first = read_run(drive, from, failing / 2, buffer + done * CDROM_RAW_SECTOR_BYTES, half_done);
        done += half_done;
        if (first != NO_ERROR) {
            return first;
        }
        const std::uint32_t rest_count = failing - failing / 2;
        const APIRET rest = read_run(drive, start + static_cast<std::int32_t>(done), rest_count,
                                     buffer + done * CDROM_RAW_SECTOR_BYTES, half_done);
        done += half_done;
        if (rest != NO_ERROR) {
            return rest;
        }
    }
    return NO_ERROR;
}

std::int32_t sector_at(const std::uint8_t* msf) {
    return static_cast<std::int32_t>(sector_of_msf(msf[0], msf[1], msf[2]));
}

// The lead-out of `session`, from the first track of the next one; the last
// session's is the disc's. False when no track of the next is known.
bool lead_out_from_next_session(DiscLayout& layout, int session) {
    if (session == layout.sessions) {
        layout.session_lead_out[session] = layout.lead_out;
        return true;
    }
    for (int t = layout.first_track; t <= layout.last_track; ++t) {
        if (layout.tracks[t].session == session + 1) {
            const std::int32_t gap = session == 1 ? CD_GAP_AFTER_FIRST_SESSION : CD_GAP_AFTER_LATER_SESSION;
            layout.session_lead_out[session] = layout.tracks[t].start - gap;
            return true;
        }
    }
    return false;
}

// Sessions from the full TOC: each track's session and each session's
// lead-out (point A2; where it is missing, from the next session's start).
// False when the drive does not give it.
bool read_full_toc(OpenDrive& drive, DiscLayout& layout) {
    const std::uint8_t cdb[kReadTocLength] = {kReadToc,
                                              0x02, // addresses as minute, second, frame
                                              kFullToc,
                                              0,
                                              0,
                                              0,
                                              1, // from session 1
                                              static_cast<std::uint8_t>(kFullTocBytes >> 8),
                                              static_cast<std::uint8_t>(kFullTocBytes),
                                              0};
    std::uint8_t toc[kFullTocBytes] = {};
    const CommandResult result = run_read_command(drive.hold_fd, cdb, kReadTocLength, toc, kFullTocBytes);
    drive.no_pass_through = !result.sent && means_no_pass_through(result.error);
    if (!result.sent || !result.good || result.moved < 4) {
        return false;
    }
    const std::uint32_t length = 2u + (static_cast<std::uint32_t>(toc[0]) << 8 | toc[1]);
    const std::uint32_t end = length < result.moved ? length : result.moved;
    DiscLayout sessions = layout;
    sessions.sessions = toc[3];
    if (sessions.sessions < 1 || sessions.sessions > kMaxTracks) {
        return false;
    }
    bool told[kMaxTracks + 1] = {};
    for (std::uint32_t at = 4; at + kDescriptorBytes <= end; at += kDescriptorBytes) {
        const std::uint8_t* descriptor = toc + at;
        const std::uint8_t session = descriptor[0];
        const std::uint8_t point = descriptor[3];
        if (session < 1 || session > sessions.sessions) {
            return false;
        }
        if (point == kLeadOutPoint) {
            sessions.session_lead_out[session] = sector_at(descriptor + 8);
            told[session] = true;
        } else if (point >= layout.first_track && point <= layout.last_track) {
            sessions.tracks[point].session = session;
        }
    }
    for (int s = 1; s <= sessions.sessions; ++s) {
        if (!told[s] && !lead_out_from_next_session(sessions, s)) {
            return false;
        }
    }
    layout = sessions;
    return true;
}

// From the start of the last session alone: the tracks before it form the
// first session, which ends the usual gap before it.
void sessions_from_last_start(const OpenDrive& drive, DiscLayout& layout) {
    lsn_t last_start = 0;
    if (cdio_get_last_session(drive.cdio, &last_start) != DRIVER_OP_SUCCESS ||
        last_start <= layout.tracks[layout.first_track].start) {
        return;
    }
    layout.sessions = 2;
    for (int t = layout.first_track; t <= layout.last_track; ++t) {
        layout.tracks[t].session = layout.tracks[t].start >= last_start ? 2 : 1;
    }
    lead_out_from_next_session(layout, 1);
    lead_out_from_next_session(layout, 2);
}

// The disc's sessions: from the full TOC, else from the start of the last
// session, else one session, the first that agrees with the tracks. A drive
// whose tracks themselves are out of order is no drive to read.
APIRET choose_drive_sessions(OpenDrive& drive) {
    const DiscLayout one_session = drive.layout;
    DiscLayout layout = one_session;
    std::string reason;
    if (read_full_toc(drive, layout) && settle_disc_layout(layout, drive, reason)) {
        return NO_ERROR;
    }
    layout = one_session;
    sessions_from_last_start(drive, layout);
    if (settle_disc_layout(layout, drive, reason)) {
        return NO_ERROR;
    }
    return settle_disc_layout(one_session, drive, reason) ? NO_ERROR : ERROR_INVALID_DRIVE;
}

} // namespace

// A device is held with an O_EXCL descriptor: a second exclusive open, or a
// mount, fails with EBUSY while it is open. The node is first opened
// without O_EXCL to tell a CD drive from a node that is none (a mounted
// disk, a SCSI generic node) before a busy one is called locked.
APIRET open_cd_device(const char* path, bool exclusive, OpenDrive& drive) {
    const int probe = open(path, kDeviceFlags);
    if (probe < 0) {
        return status_of_errno(errno);
    }
    if (!is_cd_drive(probe)) {
        close(probe);
        return ERROR_INVALID_DRIVE;
    }
    if (exclusive) {
        drive.hold_fd = open_exclusive(path);
        const int error = errno;
        close(probe);
        if (drive.hold_fd < 0) {
            return status_of_errno(error);
        }
    } else {
        drive.hold_fd = probe;
    }
    const APIRET ready = wait_until_ready(drive.hold_fd);
    if (ready != NO_ERROR) {
        return ready;
    }
    drive.device_chunk = CDROM_MAX_SECTORS_PER_READ; // until the drive refuses as many
    drive.cdio = cdio_open(path, DRIVER_DEVICE);
    if (drive.cdio == nullptr) {
        return ERROR_INVALID_DRIVE;
    }
    const APIRET layout = read_cdio_layout(drive.cdio, drive.layout);
    if (layout != NO_ERROR) {
        return layout;
    }
    return choose_drive_sessions(drive);
}

APIRET read_cd_device_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                              std::uint32_t& delivered) {
    std::uint32_t done = 0;
    const APIRET status = read_run(drive, start, count, buffer, done);
    delivered = done * CDROM_RAW_SECTOR_BYTES;
    return status;
}
