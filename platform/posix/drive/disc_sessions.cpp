// The sessions of the disc in a CD drive: from the full TOC (READ TOC format
// 2), else from the start of the last session libcdio tells.
#include "platform/posix/drive/disc_sessions.h"

#include "platform/big_endian.h"
#include "platform/disc_arithmetic.h"
#include "platform/posix/drive/cd_device.h"
#include "platform/posix/drive/scsi/scsi_command.h"

#include <cdio/cdio.h>

#include <string>

namespace {

constexpr std::uint8_t kReadToc = 0x43;
constexpr std::uint8_t kFullToc = 0x02; // format 2: the raw TOC of every session
constexpr std::uint8_t kReadTocLength = 10;
constexpr std::uint16_t kDescriptorBytes = 11;
constexpr std::uint16_t kFullTocBytes = 4 + kDescriptorBytes * 120;
constexpr std::uint8_t kLeadOutPoint = 0xA2;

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
    std::uint8_t cdb[kReadTocLength] = {kReadToc,
                                        0x02, // addresses as minute, second, frame
                                        kFullToc};
    cdb[6] = 1; // from session 1
    store_be16(cdb + 7, kFullTocBytes);
    std::uint8_t toc[kFullTocBytes] = {};
    const CommandResult result = run_read_command(drive.hold_fd, cdb, kReadTocLength, toc, kFullTocBytes);
    drive.device->no_pass_through = !result.sent && means_no_pass_through(result.error);
    if (!result.sent || !result.good || result.moved < 4) {
        return false;
    }
    const std::uint32_t length = 2u + load_be16(toc);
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
    if (cdio_get_last_session(drive.device->cdio, &last_start) != DRIVER_OP_SUCCESS ||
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

} // namespace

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
