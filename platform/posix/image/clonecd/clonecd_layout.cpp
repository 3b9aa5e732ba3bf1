// The disc a CloneCD image describes: its table of contents from the .ccd's
// entries, its index marks and CD-TEXT from its [TRACK n] and [CDText]
// sections, its sectors from the .img, which holds each session from its
// first track's pregap (the first from sector 0; a later one, in some .img
// files, from its first track) to its lead-out, one after the other without
// the lead-out and lead-in between them.
#include "platform/posix/image/clonecd/clonecd_image.h"

#include "platform/disc_arithmetic.h"
#include "platform/posix/image/common/image_source.h"
#include "platform/posix/image/common/image_spans.h"
#include "platform/posix/image/sheet/sheet_text.h"
#include "platform/posix/model/cd_text_packs.h"

namespace {

constexpr int kFirstTrackPoint = 0xA0;
constexpr int kLastTrackPoint = 0xA1;
constexpr int kLeadOutPoint = 0xA2;

// The tracks and sessions from the entries: each session's A0 and A1 name
// its first and last track, its A2 its lead-out, and each of its tracks
// has its own entry. Entries come session after session, tracks in order.
bool lay_out_entries(const CcdSheet& sheet, DiscLayout& layout, SheetRefusal& refusal) {
    if (!sheet.clonecd || sheet.toc_entries < 0 || sheet.sessions < 1 || sheet.sessions > kMaxTracks) {
        return refuse(refusal, 0, "is no CloneCD sheet: no [CloneCD] section, TocEntries or Sessions");
    }
    if (sheet.scrambled) {
        return refuse(refusal, 0, "holds scrambled data tracks (DataTracksScrambled=1)");
    }
    if (static_cast<int>(sheet.entries.size()) != sheet.toc_entries) {
        return refuse(refusal, 0,
                      "has " + std::to_string(sheet.entries.size()) + " entries, not the " +
                          std::to_string(sheet.toc_entries) + " of its TocEntries");
    }
    int first[kMaxTracks + 1] = {};
    int last[kMaxTracks + 1] = {};
    bool lead_out[kMaxTracks + 1] = {};
    int session = 1;
    int track = 0;
    for (const CcdEntry& entry : sheet.entries) {
        if (entry.session < session || entry.session > sheet.sessions) {
            return refuse(refusal, entry.line, "gives session " + std::to_string(entry.session) + " out of order");
        }
        session = entry.session;
        if (entry.point == kFirstTrackPoint || entry.point == kLastTrackPoint) {
            (entry.point == kFirstTrackPoint ? first : last)[session] = entry.pmin;
        } else if (entry.point == kLeadOutPoint) {
            layout.session_lead_out[session] = entry.address;
            lead_out[session] = true;
        } else if (entry.point >= 1 && entry.point <= kMaxTracks) {
            if (entry.point != track + 1 && track != 0) {
                return refuse(refusal, entry.line,
                              "gives track " + std::to_string(entry.point) + " after track " + std::to_string(track));
            }
            track = entry.point;
            layout.tracks[track] = TrackLayout{entry.address, static_cast<std::uint8_t>((entry.control & 0x0F) << 4),
                                               static_cast<std::uint8_t>(session)};
        }
    }
    // Each session's points, and an entry for each of its tracks.
    for (int s = 1; s <= sheet.sessions; ++s) {
        if (first[s] < 1 || last[s] < first[s] || last[s] > kMaxTracks || !lead_out[s]) {
            return refuse(refusal, 0, "gives session " + std::to_string(s) + " no first track, last track or lead-out");
        }
        for (int t = first[s]; t <= last[s]; ++t) {
            if (layout.tracks[t].session != s) {
                return refuse(refusal, 0,
                              "has no entry of track " + std::to_string(t) + " in session " + std::to_string(s));
            }
        }
    }
    layout.first_track = static_cast<std::uint8_t>(first[1]);
    layout.last_track = static_cast<std::uint8_t>(last[sheet.sessions]);
    layout.sessions = static_cast<std::uint8_t>(sheet.sessions);
    layout.lead_out = layout.session_lead_out[sheet.sessions];
    return true;
}

// Whether track t is the first of its session, or the last.
bool first_of_session(const DiscLayout& layout, int t) {
    return t == layout.first_track || layout.tracks[t - 1].session != layout.tracks[t].session;
}

bool last_of_session(const DiscLayout& layout, int t) {
    return t == layout.last_track || layout.tracks[t + 1].session != layout.tracks[t].session;
}

// Where an .img begins the sectors of the session whose first track is
// `first`: the first session from sector 0, a later one `pregap` sectors
// before its first track.
std::int32_t session_start(const DiscLayout& layout, int first, std::int32_t pregap) {
    return first == layout.first_track ? 0 : layout.tracks[first].start - pregap;
}

// The sectors of an .img that keeps `pregap` sectors before each later
// session's first track.
std::int64_t img_sectors(const DiscLayout& layout, std::int32_t pregap) {
    std::int64_t sectors = 0;
    int first = layout.first_track;
    for (int t = layout.first_track; t <= layout.last_track; ++t) {
        first = first_of_session(layout, t) ? t : first;
        if (last_of_session(layout, t)) {
            sectors += layout.session_lead_out[layout.tracks[t].session] - session_start(layout, first, pregap);
        }
    }
    return sectors;
}

// The .img's sectors as spans, the gap between two sessions as no sector.
// A later session's first pregap is readable and most .img files keep it,
// leaving out only the lead-out and lead-in before it; some leave it out
// too. The .img's size tells which.
bool lay_out_img(const DiscLayout& layout, int fd, const std::string& img_name, std::vector<ImageSpan>& spans,
                 SheetRefusal& refusal) {
    // 1. Each later session at least a pregap after the lead-out before it.
    for (int t = layout.first_track + 1; t <= layout.last_track; ++t) {
        const int s = layout.tracks[t].session;
        if (first_of_session(layout, t) &&
            layout.tracks[t].start - CD_PREGAP_SECTORS < layout.session_lead_out[s - 1]) {
            return refuse(refusal, 0,
                          "has session " + std::to_string(s) +
                              " begin less than a pregap after the lead-out "
                              "of session " +
                              std::to_string(s - 1));
        }
    }
    // 2. The layout the .img's whole sectors fit: with the pregaps (and
    // whatever follows them), or exactly without.
    const std::int64_t held = image_file_bytes(fd) / CDROM_RAW_SECTOR_BYTES;
    const std::int64_t with_pregaps = img_sectors(layout, CD_PREGAP_SECTORS);
    const std::int64_t without = img_sectors(layout, 0);
    if (held < with_pregaps && held != without) {
        const std::string nor = without == with_pregaps
                                    ? ""
                                    : ", nor the " + std::to_string(without) + " without the later sessions' pregaps";
        return refuse(refusal, 0,
                      "\"" + img_name + "\" holds " + std::to_string(held) + " sectors, not the " +
                          std::to_string(with_pregaps) + " of the table of contents" + nor);
    }
    const std::int32_t pregap = held >= with_pregaps ? CD_PREGAP_SECTORS : 0;
    // 3. Each session from where the .img begins it to its lead-out.
    std::int64_t img_sector = 0;
    int first = layout.first_track;
    for (int t = layout.first_track; t <= layout.last_track; ++t) {
        first = first_of_session(layout, t) ? t : first;
        if (!last_of_session(layout, t)) {
            continue;
        }
        const std::int32_t from = session_start(layout, first, pregap);
        const std::int32_t to = layout.session_lead_out[layout.tracks[t].session];
        // From the lead-out before it: no sector.
        lay_bytes(spans, SpanKind::no_sector, std::int64_t{from} * CDROM_RAW_SECTOR_BYTES - spans_end(spans));
        lay_file_bytes(spans, fd, img_sector * CDROM_RAW_SECTOR_BYTES, std::int64_t{to - from} * CDROM_RAW_SECTOR_BYTES,
                       false, CDROM_RAW_SECTOR_BYTES);
        img_sector += to - from;
    }
    return true;
}

} // namespace

APIRET open_clonecd_image(const std::string& ccd_path, bool exclusive, OpenDrive& drive, SheetRefusal& refusal) {
    // 1. The table of contents.
    std::string text;
    CcdSheet sheet;
    DiscLayout layout{};
    if (!read_sheet_text(drive, text, refusal) || !read_ccd_sheet(text, sheet, refusal) ||
        !lay_out_entries(sheet, layout, refusal) || !settle_disc_layout(layout, drive, refusal.reason)) {
        return ERROR_INVALID_DRIVE;
    }
    drive.codes.catalog = sheet.catalog;
    for (int t = drive.layout.first_track; t <= drive.layout.last_track; ++t) {
        drive.codes.isrc[t] = sheet.isrc[t];
    }
    // Its index marks and CD-TEXT, which tell nothing of the audio: what
    // does not fit is read over.
    settle_given_marks(sheet.marks, drive);
    decode_cd_text_packs(sheet.text_packs.data(), sheet.text_packs.size() / CD_TEXT_PACK_BYTES_WITHOUT_CRC, true,
                         drive.markup.text);
    // 2. The .img of the same name beside it, its name in any case.
    const std::string folder = folder_of(ccd_path);
    const std::string name = ccd_path.substr(folder.size(), ccd_path.size() - folder.size() - 4) + ".img";
    const std::string img_path = find_sheet_file(folder, name);
    int fd = -1;
    std::string why;
    const APIRET opened = open_image_file(img_path, exclusive, drive, fd, why);
    if (opened != NO_ERROR) {
        refusal = SheetRefusal{0, why == "does not exist" ? "no .img beside it" : file_refusal(name, why, "it")};
        return opened;
    }
    // 3. Its sectors.
    if (!lay_out_img(drive.layout, fd, img_path.substr(folder.size()), drive.image->spans, refusal)) {
        return ERROR_INVALID_DRIVE;
    }
    return NO_ERROR;
}
