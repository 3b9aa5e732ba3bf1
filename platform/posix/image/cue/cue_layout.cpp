// A read CUE sheet laid out as its disc: each file's regions, the gaps
// between tracks and sessions, and the track starts.
#include "platform/posix/image/cue/cue_sheet.h"

#include "platform/posix/image/common/image_source.h"
#include "platform/posix/image/common/image_spans.h"
#include "platform/posix/image/sheet/sheet_text.h"

namespace {

constexpr std::int64_t kSectorBytes = CDROM_RAW_SECTOR_BYTES;

// A stretch of one file that belongs to one track: from an INDEX (or the
// file's start) to the next INDEX in the file (or its end).
struct Region {
    std::size_t track;   // in sheet.tracks
    bool starts_track;   // begins at the track's INDEX 01
    std::int64_t frames; // -1: to the end of the file
    int line;            // of the INDEX it begins at, or of the FILE
    bool pause = false;  // begins the track's pause: at its INDEX 00, or the file's start before its INDEX 01
    int mark = 0;        // the INDEX 02 or later it begins at; 0 for none
};

// The regions of file `f` in order.
bool regions_of_file(const CueSheet& sheet, std::size_t f, std::vector<Region>& regions, SheetRefusal& refusal) {
    regions.clear();
    std::int64_t last_frame = 0;
    for (std::size_t t = 0; t < sheet.tracks.size(); ++t) {
        for (const CueIndex& index : sheet.tracks[t].indexes) {
            if (index.file != f) {
                continue;
            }
            if (regions.empty() && index.frame > 0) {
                // The file's bytes before its first INDEX: a pause where the track starts later.
                regions.push_back(Region{t, false, -1, index.line, index.number <= 1});
            } else if (!regions.empty() && index.frame <= last_frame) {
                return refuse(refusal, index.line,
                              "INDEX " + two_digits(index.number) + " is not after the INDEX before it in the file");
            }
            if (!regions.empty()) {
                regions.back().frames = index.frame - last_frame;
            }
            const bool start = starts_track(sheet.tracks[t], index);
            regions.push_back(
                Region{t, start, -1, index.line, !start && index.number == 0, index.number >= 2 ? index.number : 0});
            last_frame = index.frame;
        }
    }
    if (regions.empty()) {
        // A file with no INDEX of its own continues the track before it.
        std::size_t track = sheet.tracks.size();
        for (std::size_t t = 0; t < sheet.tracks.size(); ++t) {
            track = sheet.tracks[t].line < sheet.files[f].line ? t : track;
        }
        if (track == sheet.tracks.size()) {
            return refuse(refusal, sheet.files[f].line, "FILE \"" + sheet.files[f].name + "\" holds no INDEX");
        }
        regions.push_back(Region{track, false, -1, sheet.files[f].line, false, 0});
    }
    return true;
}

// The file's content against the type the sheet gives it: the content
// decides, but a file of no header must be of a raw type.
APIRET check_file_type(const CueFile& file, const ImageSource& source, std::string& why) {
    if (source.content != AudioContent::raw || file.type == "BINARY" || file.type == "MOTOROLA") {
        return NO_ERROR;
    }
    if (file.type == "WAVE" || file.type == "AIFF" || file.type == "MP3") {
        why = "\"" + file.name + "\" is no " + file.type + " file";
        return ERROR_BAD_FORMAT;
    }
    why = "unknown FILE type \"" + file.type_as_written + "\"";
    return ERROR_INVALID_DRIVE;
}

struct CueLayout {
    const CueSheet& sheet;
    OpenDrive& drive;
    DiscLayout layout;
    std::size_t owner; // the track the last region belonged to; sheet.tracks.size() before the first
};

std::int64_t sector_now(const CueLayout& lay) {
    return spans_end(lay.drive.image->spans) / kSectorBytes;
}

// Checked after every span laid, so that no count of the sheet, each far
// below what the arithmetic holds, can add up past it.
bool within_disc(const CueLayout& lay, int line, SheetRefusal& refusal) {
    return sector_now(lay) <= CD_LONGEST_DISC_SECTORS ||
           refuse(refusal, line, "the disc grows longer than a disc can be");
}

// Between the regions of two tracks: the postgap of the one, the gap between
// sessions where the other starts a new one, and the other's pregap.
// `line` is that of the region the change comes before.
bool lay_track_change(CueLayout& lay, std::size_t next, bool next_starts_at_index1, int line, SheetRefusal& refusal) {
    const CueTrack& track = lay.sheet.tracks[next];
    const int previous_session = lay.owner < lay.sheet.tracks.size() ? lay.sheet.tracks[lay.owner].session : 1;
    if (lay.owner < lay.sheet.tracks.size()) {
        const CueTrack& previous = lay.sheet.tracks[lay.owner];
        lay_bytes(lay.drive.image->spans, SpanKind::silence, previous.postgap * kSectorBytes);
        if (!within_disc(lay, previous.postgap_line, refusal)) {
            return false;
        }
    }
    std::int64_t pregap = track.pregap;
    if (lay.owner < lay.sheet.tracks.size() && track.session != previous_session) {
        lay.layout.session_lead_out[previous_session] = static_cast<std::int32_t>(sector_now(lay));
        const auto found = lay.sheet.gaps.find(track.session);
        const SessionGap gap = found == lay.sheet.gaps.end() ? SessionGap{} : found->second;
        const std::int64_t lead_out =
            gap.lead_out >= 0 ? gap.lead_out
                              : (previous_session == 1 ? CD_FIRST_SESSION_LEAD_OUT : CD_LATER_SESSION_LEAD_OUT);
        const std::int64_t lead_in = gap.lead_in >= 0 ? gap.lead_in : CD_SESSION_LEAD_IN;
        lay_bytes(lay.drive.image->spans, SpanKind::no_sector, (lead_out + lead_in) * kSectorBytes);
        if (!within_disc(lay, line, refusal)) {
            return false;
        }
        // A session's first track has a pregap of two seconds, in the sheet or not.
        pregap = pregap == 0 && next_starts_at_index1 ? CD_PREGAP_SECTORS : pregap;
    }
    // The silence laid before a track is the start of its pause.
    if (pregap > 0) {
        lay.drive.markup.tracks[track.number].pause_start = static_cast<std::int32_t>(sector_now(lay));
    }
    lay_bytes(lay.drive.image->spans, SpanKind::silence, pregap * kSectorBytes);
    lay.owner = next;
    return within_disc(lay, track.pregap_line > 0 ? track.pregap_line : line, refusal);
}

// Lays the regions of one file, each at the current end of the disc.
bool lay_file(CueLayout& lay, std::size_t f, const ImageSource& source, SheetRefusal& refusal) {
    std::vector<Region> regions;
    if (!regions_of_file(lay.sheet, f, regions, refusal)) {
        return false;
    }
    const CueFile& file = lay.sheet.files[f];
    std::int64_t byte = source.data_offset;
    const std::int64_t data_end = source.data_offset + source.data_bytes;
    for (const Region& region : regions) {
        const CueTrack& track = lay.sheet.tracks[region.track];
        if (source.content != AudioContent::raw && track.sector_bytes != kSectorBytes) {
            return refuse(refusal, track.line,
                          "TRACK " + two_digits(track.number) + " " + track.mode + " in \"" + file.name +
                              "\", which holds audio");
        }
        std::int64_t frames = region.frames;
        const std::int64_t left = data_end - byte;
        if (frames < 0) {
            if (!track.audio && left % track.sector_bytes != 0) {
                return refuse(refusal, track.line,
                              "\"" + file.name + "\" ends in the middle of a sector of TRACK " +
                                  two_digits(track.number));
            }
            frames = (left + track.sector_bytes - 1) / track.sector_bytes; // a last part sector is padded
        } else if (frames * track.sector_bytes > left) {
            return refuse(refusal, region.line, "an INDEX after the end of \"" + file.name + "\"");
        }
        if (region.track != lay.owner &&
            !lay_track_change(lay, region.track, region.starts_track, region.line, refusal)) {
            return false;
        }
        TrackMarkup& markup = lay.drive.markup.tracks[track.number];
        if (region.pause && markup.pause_start < 0) {
            markup.pause_start = static_cast<std::int32_t>(sector_now(lay));
        }
        if (region.mark > 0) {
            markup.index_starts.push_back(static_cast<std::int32_t>(sector_now(lay)));
        }
        if (region.starts_track) {
            lay.layout.tracks[track.number] = TrackLayout{static_cast<std::int32_t>(sector_now(lay)), track.control,
                                                          static_cast<std::uint8_t>(track.session)};
        }
        const std::int64_t in_file = std::min(frames * track.sector_bytes, left);
        if (source.content == AudioContent::lossless) {
            lay_decoded_bytes(lay.drive.image->spans, source.decoder, byte, in_file);
            pad_to_sector(lay.drive.image->spans);
        } else if (track.raw) {
            lay_file_bytes(lay.drive.image->spans, source.fd, byte,
                           std::min(frames * kSectorBytes, disc_bytes_in_file(in_file, track.sector_bytes)),
                           track.audio && source.big_endian, track.sector_bytes);
            pad_to_sector(lay.drive.image->spans);
        } else {
            lay_cooked_sectors(lay.drive.image->spans, source.fd, byte, frames, track.form, track.sector_bytes);
        }
        byte += frames * track.sector_bytes;
        if (!within_disc(lay, region.line, refusal)) {
            return false;
        }
    }
    return true;
}

} // namespace

APIRET lay_out_cue_sheet(const CueSheet& sheet, const std::string& folder, bool exclusive, OpenDrive& drive,
                         SheetRefusal& refusal) {
    CueLayout lay{sheet, drive, DiscLayout{}, sheet.tracks.size()};
    for (std::size_t f = 0; f < sheet.files.size(); ++f) {
        const CueFile& file = sheet.files[f];
        int fd = -1;
        ImageSource source{};
        std::string why;
        const std::string path = find_sheet_file(folder, file.name);
        APIRET status = open_image_file(path, exclusive, drive, fd, why);
        if (status == NO_ERROR) {
            status = open_lossless_source(path, fd, exclusive, drive, source, why);
        }
        if (status == ERROR_INVALID_DATA) {
            status = examine_image_file(fd, source, why);
        }
        if (status != NO_ERROR) {
            refuse(refusal, file.line, file_refusal(file.name, why, "the sheet"));
            return status;
        }
        status = check_file_type(file, source, why);
        if (status != NO_ERROR) {
            refuse(refusal, file.line, why);
            return status;
        }
        if (file.type == "MOTOROLA" && source.content == AudioContent::raw) {
            source.big_endian = true;
        }
        if (!lay_file(lay, f, source, refusal)) {
            return ERROR_INVALID_DRIVE;
        }
    }
    if (lay.owner < sheet.tracks.size()) {
        lay_bytes(drive.image->spans, SpanKind::silence, sheet.tracks[lay.owner].postgap * kSectorBytes);
        if (!within_disc(lay, sheet.tracks[lay.owner].postgap_line, refusal)) {
            return ERROR_INVALID_DRIVE;
        }
    }
    lay.layout.first_track = static_cast<std::uint8_t>(sheet.tracks.front().number);
    lay.layout.last_track = static_cast<std::uint8_t>(sheet.tracks.back().number);
    for (int t = lay.layout.first_track; t <= lay.layout.last_track; ++t) {
        lay.layout.tracks[t].skipped = true;
    }
    for (const CueTrack& track : sheet.tracks) {
        lay.layout.tracks[track.number].skipped = false;
    }
    lay.layout.lead_out = static_cast<std::int32_t>(sector_now(lay));
    lay.layout.sessions = static_cast<std::uint8_t>(sheet.tracks.back().session);
    lay.layout.session_lead_out[lay.layout.sessions] = lay.layout.lead_out;
    drive.codes.catalog = sheet.catalog;
    for (int field = 0; field < CD_TEXT_FIELDS; ++field) {
        drive.markup.text[0][field] = sheet.text[field];
    }
    for (const CueTrack& track : sheet.tracks) {
        drive.codes.isrc[track.number] = track.isrc;
        for (int field = 0; field < CD_TEXT_FIELDS; ++field) {
            drive.markup.text[track.number][field] = track.text[field];
        }
    }
    if (!settle_disc_layout(lay.layout, drive, refusal.reason)) {
        return ERROR_INVALID_DRIVE;
    }
    settle_sheet_marks(drive);
    return NO_ERROR;
}

APIRET open_cue_sheet(const std::string& sheet_path, bool exclusive, OpenDrive& drive, SheetRefusal& refusal) {
    std::string text;
    CueSheet sheet;
    if (!read_sheet_text(drive, text, refusal) || !parse_cue_sheet(text, sheet, refusal)) {
        return ERROR_INVALID_DRIVE;
    }
    return lay_out_cue_sheet(sheet, folder_of(sheet_path), exclusive, drive, refusal);
}
