// The one check of a disc's layout, for a drive's table of contents, an
// image's sheet and what a library hands over alike.
#include "platform/posix/model/open_drive.h"

#include <string>

namespace {

// Each track's session follows the one before it or is the same, from 1 to
// the last; each session's lead-out lies after its last track and no later
// than the next session's first, the last session's at the disc's. A number
// the disc skips has no track to check.
bool sessions_in_order(const DiscLayout& layout, std::string& reason) {
    int session = 1;
    int before = 0; // the track on the disc before this one; 0 before the first
    for (int t = layout.first_track; t <= layout.last_track; ++t) {
        if (layout.tracks[t].skipped) {
            continue;
        }
        const int next = layout.tracks[t].session;
        const bool first = before == 0;
        if (next != session && (first || next != session + 1 || next > layout.sessions)) {
            reason = "track " + std::to_string(t) + " is in session " + std::to_string(next) +
                     ", not in the one before it or the next";
            return false;
        }
        if (next != session && !(layout.tracks[before].start < layout.session_lead_out[session] &&
                                 layout.session_lead_out[session] <= layout.tracks[t].start)) {
            reason = "session " + std::to_string(session) + " ends at sector " +
                     std::to_string(layout.session_lead_out[session]) +
                     ", not between its last track and the next session";
            return false;
        }
        session = next;
        before = t;
    }
    if (session != layout.sessions || layout.session_lead_out[session] != layout.lead_out) {
        reason = "its last session, " + std::to_string(session) + ", does not end at the disc's lead-out";
        return false;
    }
    return true;
}

} // namespace

bool settle_disc_layout(const DiscLayout& layout, OpenDrive& drive, std::string& reason) {
    if (layout.first_track < 1 || layout.last_track < layout.first_track || layout.last_track > kMaxTracks) {
        reason = "holds no tracks numbered from 1 to 99";
        return false;
    }
    if (layout.lead_out > CD_LONGEST_DISC_SECTORS) {
        reason = "is longer than a disc can be";
        return false;
    }
    if (layout.tracks[layout.first_track].skipped || layout.tracks[layout.last_track].skipped) {
        reason = "skips its first or last track";
        return false;
    }
    std::int32_t previous = -1;
    for (int t = layout.first_track; t <= layout.last_track; ++t) {
        if (layout.tracks[t].skipped) {
            continue;
        }
        const std::int32_t start = layout.tracks[t].start;
        if (start <= previous || start >= layout.lead_out) {
            reason = "track " + std::to_string(t) + " starts at sector " + std::to_string(start) +
                     (start >= layout.lead_out ? ", past the end of the disc" : ", not after the track before it");
            return false;
        }
        previous = start;
    }
    if (!sessions_in_order(layout, reason)) {
        return false;
    }
    drive.layout = layout;
    return true;
}
