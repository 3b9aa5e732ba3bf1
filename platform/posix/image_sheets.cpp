#include "platform/posix/image_sheets.h"

#include "platform/posix/image_source.h"
#include "platform/posix/image_spans.h"
#include "platform/posix/whole_read.h"

#include <sys/stat.h>

namespace {

constexpr std::int64_t kMaxSheetBytes = 1 << 20;
// The last sector a disc address of minute, second and frame bytes can name.
constexpr std::int64_t kMaxLeadOut = 255 * 4500 - 150;

// Each track's session follows the one before it or is the same, from 1 to
// the last; each session's lead-out lies after its last track and no later
// than the next session's first, the last session's at the disc's.
bool settle_sessions(const DiscLayout& layout, SheetRefusal& refusal) {
    int session = 1;
    for (int t = layout.first_track; t <= layout.last_track; ++t) {
        const int next = layout.tracks[t].session;
        const bool first = t == layout.first_track;
        if (next != session && (first || next != session + 1 || next > layout.sessions)) {
            refusal = SheetRefusal{0, "track " + std::to_string(t) + " is in session " + std::to_string(next) +
                                          ", not in the one before it or the next"};
            return false;
        }
        if (next != session && !(layout.tracks[t - 1].start < layout.session_lead_out[session] &&
                                 layout.session_lead_out[session] <= layout.tracks[t].start)) {
            refusal = SheetRefusal{0, "session " + std::to_string(session) + " ends at sector " +
                                          std::to_string(layout.session_lead_out[session]) +
                                          ", not between its last track and the next session"};
            return false;
        }
        session = next;
    }
    if (session != layout.sessions || layout.session_lead_out[session] != layout.lead_out) {
        refusal =
            SheetRefusal{0, "its last session, " + std::to_string(session) + ", does not end at the disc's lead-out"};
        return false;
    }
    return true;
}

} // namespace

bool read_sheet_text(const OpenDrive& drive, std::string& text, SheetRefusal& refusal) {
    struct stat info;
    if (fstat(drive.hold_fd, &info) != 0 || info.st_size > kMaxSheetBytes) {
        refusal = SheetRefusal{0, "is no sheet: larger than 1 MiB"};
        return false;
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    if (!read_whole(drive.hold_fd, bytes.data(), bytes.size(), 0)) {
        refusal = SheetRefusal{0, "cannot be read"};
        return false;
    }
    return decode_sheet_text(bytes, text, refusal);
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

bool settle_disc_layout(const DiscLayout& layout, OpenDrive& drive, SheetRefusal& refusal) {
    if (layout.first_track < 1 || layout.last_track < layout.first_track || layout.last_track > kMaxTracks) {
        refusal = SheetRefusal{0, "holds no tracks numbered from 1 to 99"};
        return false;
    }
    if (layout.lead_out > kMaxLeadOut) {
        refusal = SheetRefusal{0, "is longer than a disc can be"};
        return false;
    }
    std::int32_t previous = -1;
    for (int t = layout.first_track; t <= layout.last_track; ++t) {
        const std::int32_t start = layout.tracks[t].start;
        if (start <= previous || start >= layout.lead_out) {
            refusal = SheetRefusal{
                0, "track " + std::to_string(t) + " starts at sector " + std::to_string(start) +
                       (start >= layout.lead_out ? ", past the end of the disc" : ", not after the track before it")};
            return false;
        }
        previous = start;
    }
    if (!settle_sessions(layout, refusal)) {
        return false;
    }
    drive.layout = layout;
    return true;
}

APIRET open_lone_bin(OpenDrive& drive, SheetRefusal& refusal) {
    ImageSource source{};
    std::string why;
    // An audio file that ends in the middle of a sector has it completed with silence.
    const APIRET status = examine_image_file(drive.hold_fd, source, why);
    if (status != NO_ERROR) {
        refusal = SheetRefusal{0, why};
        return status;
    }
    lay_file_bytes(drive.spans, drive.hold_fd, source.data_offset, source.data_bytes, source.big_endian,
                   CDROM_RAW_SECTOR_BYTES);
    pad_to_sector(drive.spans);
    DiscLayout layout{};
    layout.first_track = 1;
    layout.last_track = 1;
    layout.tracks[1] = TrackLayout{0, 0x00, 1};
    layout.lead_out = static_cast<std::int32_t>(spans_end(drive.spans) / CDROM_RAW_SECTOR_BYTES);
    layout.sessions = 1;
    layout.session_lead_out[1] = layout.lead_out;
    return settle_disc_layout(layout, drive, refusal) ? NO_ERROR : ERROR_INVALID_DRIVE;
}

std::string sheet_beside(const std::string& bin_path) {
    const std::string base = bin_path.substr(0, bin_path.size() - 4);
    for (const char* extension : {".cue", ".CUE", ".Cue"}) {
        struct stat info;
        const std::string sheet = base + extension;
        if (stat(sheet.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            return sheet;
        }
    }
    return "";
}
