// CUE sheets: read line by line into files, tracks and indexes, then laid
// out as the disc they describe.
#include "platform/posix/image/image_sheets.h"

#include "platform/posix/image/image_source.h"
#include "platform/posix/image/image_spans.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>

namespace {

constexpr std::int64_t kSectorBytes = CDROM_RAW_SECTOR_BYTES;

struct CueFile {
    std::string name;
    std::string type; // in upper case
    std::string type_as_written;
    int line;
};

struct CueIndex {
    int number;
    std::size_t file;
    std::int64_t frame; // sectors from the file's start
    int line;
};

struct CueTrack {
    int number;
    int line;
    std::string mode;
    std::int32_t sector_bytes; // in the file
    bool audio;
    bool raw; // readable as 2352-byte sectors
    std::uint8_t control;
    std::int64_t pregap;
    std::int64_t postgap;
    int pregap_line; // of the PREGAP and POSTGAP lines, 0 where there is none
    int postgap_line;
    int session;
    bool file_after; // a FILE line follows the TRACK line
    std::vector<CueIndex> indexes;
};

// The lead-out and lead-in before a session, in sectors; -1 where the sheet
// says nothing.
struct SessionGap {
    std::int64_t lead_out = -1;
    std::int64_t lead_in = -1;
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
    int session = 1;
    std::map<int, SessionGap> gaps; // by the number of the session they come before
};

struct TrackMode {
    const char* name;
    std::int32_t sector_bytes;
    bool audio;
    bool raw;
};

const TrackMode kModes[] = {
    {"AUDIO", 2352, true, true},        {"CDG", 2448, true, true},          {"MODE1/2048", 2048, false, false},
    {"MODE1/2352", 2352, false, true},  {"MODE1/2448", 2448, false, true},  {"MODE2/2048", 2048, false, false},
    {"MODE2/2324", 2324, false, false}, {"MODE2/2336", 2336, false, false}, {"MODE2/2352", 2352, false, true},
    {"MODE2/2448", 2448, false, true},  {"CDI/2336", 2336, false, false},   {"CDI/2352", 2352, false, true},
};

// Commands that describe the disc's text and codes and lay out nothing.
const char* const kReadOver[] = {"CATALOG",    "ISRC",      "PERFORMER", "TITLE",   "SONGWRITER",
                                 "CDTEXTFILE", "COMPOSER",  "ARRANGER",  "MESSAGE", "DISC_ID",
                                 "GENRE",      "TOC_INFO1", "TOC_INFO2", "UPC_EAN", "SIZE_INFO"};

bool refuse(SheetRefusal& refusal, int line, const std::string& reason) {
    refusal = SheetRefusal{line, reason};
    return false;
}

// Counts in a sheet stay far below what the arithmetic on them can hold.
bool digits(const std::string& text) {
    return decimal_digits(text, 9);
}

// mm:ss:ff, with seconds below 60 and frames below 75, as sectors.
bool parse_msf(const std::string& text, std::int64_t& sectors) {
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos) {
        return false;
    }
    const std::string m = text.substr(0, first);
    const std::string s = text.substr(first + 1, second - first - 1);
    const std::string f = text.substr(second + 1);
    if (!digits(m) || !digits(s) || !digits(f) || std::stol(s) >= 60 || std::stol(f) >= 75) {
        return false;
    }
    sectors = (std::stoll(m) * 60 + std::stol(s)) * 75 + std::stol(f);
    return true;
}

std::string two_digits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

bool msf_argument(const SheetLine& line, std::size_t at, std::int64_t& sectors, SheetRefusal& refusal) {
    if (line.words.size() != at + 1 || !parse_msf(line.words[at].text, sectors)) {
        const std::string given = line.words.size() > at ? " \"" + line.words[at].text + "\"" : "";
        return refuse(refusal, line.number, "bad time" + given + ": mm:ss:ff with ss below 60 and ff below 75");
    }
    return true;
}

CueTrack* current_track(CueSheet& sheet) {
    return sheet.tracks.empty() ? nullptr : &sheet.tracks.back();
}

// FILE "name" TYPE; an unquoted name may hold blanks: all words but the last.
bool cue_file(CueSheet& sheet, const SheetLine& line, SheetRefusal& refusal) {
    if (line.words.size() < 3 || (line.words[1].quoted && line.words.size() != 3)) {
        return refuse(refusal, line.number, "FILE needs a name and a type");
    }
    std::string name = line.words[1].text;
    for (std::size_t i = 2; i + 1 < line.words.size(); ++i) {
        name += " " + line.words[i].text;
    }
    // A type no sheet standard names (FLAC, WAV) is taken where the content
    // says what the file is; on a raw file it is refused.
    const std::string type = upper_case(line.words.back().text);
    if (name.empty()) {
        return refuse(refusal, line.number, "FILE with an empty name");
    }
    sheet.files.push_back(CueFile{name, type, line.words.back().text, line.number});
    if (CueTrack* track = current_track(sheet)) {
        track->file_after = true;
    }
    return true;
}

bool cue_track(CueSheet& sheet, const SheetLine& line, SheetRefusal& refusal) {
    if (line.words.size() != 3 || !digits(line.words[1].text)) {
        return refuse(refusal, line.number, "TRACK needs a number and a mode");
    }
    const int number = std::stoi(line.words[1].text);
    const CueTrack* previous = current_track(sheet);
    if (previous == nullptr ? number < 1 || number > kMaxTracks : number != previous->number + 1) {
        return refuse(refusal, line.number,
                      previous == nullptr ? "TRACK " + line.words[1].text + ": track numbers run from 01 to 99"
                                          : "TRACK " + line.words[1].text + " after TRACK " +
                                                two_digits(previous->number) + ": tracks are numbered one by one");
    }
    if (number > kMaxTracks) {
        return refuse(refusal, line.number, "TRACK " + line.words[1].text + ": a disc holds at most 99 tracks");
    }
    const std::string mode = upper_case(line.words[2].text);
    for (const TrackMode& known : kModes) {
        if (mode == known.name) {
            const std::uint8_t control = known.audio ? 0 : TRACK_CONTROL_DATA;
            sheet.tracks.push_back(CueTrack{number,
                                            line.number,
                                            mode,
                                            known.sector_bytes,
                                            known.audio,
                                            known.raw,
                                            control,
                                            0,
                                            0,
                                            0,
                                            0,
                                            sheet.session,
                                            false,
                                            {}});
            return true;
        }
    }
    return refuse(refusal, line.number, "unknown track mode \"" + line.words[2].text + "\"");
}

bool cue_index(CueSheet& sheet, const SheetLine& line, SheetRefusal& refusal) {
    CueTrack* track = current_track(sheet);
    if (track == nullptr || sheet.files.empty()) {
        return refuse(refusal, line.number, track == nullptr ? "INDEX before any TRACK" : "INDEX before any FILE");
    }
    if (line.words.size() != 3 || !digits(line.words[1].text) || std::stoi(line.words[1].text) > 99) {
        return refuse(refusal, line.number, "INDEX needs a number from 00 to 99 and a time");
    }
    std::int64_t frame = 0;
    if (!msf_argument(line, 2, frame, refusal)) {
        return false;
    }
    const int number = std::stoi(line.words[1].text);
    const int expected = track->indexes.empty() ? (number == 0 ? 0 : 1) : track->indexes.back().number + 1;
    if (number != expected) {
        return refuse(refusal, line.number,
                      "INDEX " + two_digits(number) + " in TRACK " + two_digits(track->number) +
                          (track->indexes.empty() ? ": a track's indexes start at 00 or 01"
                                                  : " after INDEX " + two_digits(track->indexes.back().number)));
    }
    track->indexes.push_back(CueIndex{number, sheet.files.size() - 1, frame, line.number});
    return true;
}

bool cue_gap(CueSheet& sheet, const SheetLine& line, bool pregap, SheetRefusal& refusal) {
    CueTrack* track = current_track(sheet);
    if (track == nullptr) {
        return refuse(refusal, line.number, upper_case(line.words[0].text) + " before any TRACK");
    }
    (pregap ? track->pregap_line : track->postgap_line) = line.number;
    return msf_argument(line, 1, pregap ? track->pregap : track->postgap, refusal);
}

bool cue_flags(CueSheet& sheet, const SheetLine& line, SheetRefusal& refusal) {
    CueTrack* track = current_track(sheet);
    if (track == nullptr) {
        return refuse(refusal, line.number, "FLAGS before any TRACK");
    }
    for (std::size_t i = 1; i < line.words.size(); ++i) {
        const std::string flag = upper_case(line.words[i].text);
        if (flag == "DCP") {
            track->control |= TRACK_CONTROL_COPY_PERMITTED;
        } else if (flag == "PRE") {
            track->control |= TRACK_CONTROL_PRE_EMPHASIS;
        } else if (flag == "4CH") {
            track->control |= TRACK_CONTROL_FOUR_CHANNEL;
        } else if (flag != "SCMS") {
            return refuse(refusal, line.number, "unknown flag \"" + line.words[i].text + "\"");
        }
    }
    return true;
}

// Whether the word has the shape of mm:ss:ff, whatever its numbers.
bool msf_shaped(const SheetWord& word) {
    const std::size_t first = word.text.find(':');
    const std::size_t second = first == std::string::npos ? first : word.text.find(':', first + 1);
    return !word.quoted && second != std::string::npos &&
           word.text.find_first_not_of("0123456789:") == std::string::npos &&
           word.text.find(':', second + 1) == std::string::npos;
}

// REM is a comment, but for the session layout that disc-image archives
// write, when a line is exactly REM SESSION nn, REM LEAD-OUT mm:ss:ff or
// REM LEAD-IN mm:ss:ff; their numbers are checked. Anything else after REM
// is a remark.
bool cue_rem(CueSheet& sheet, const SheetLine& line, SheetRefusal& refusal) {
    if (line.words.size() != 3 || line.words[1].quoted) {
        return true;
    }
    const std::string what = upper_case(line.words[1].text);
    // The session the next track opens: the current one while it has no track yet.
    const CueTrack* track = current_track(sheet);
    const int next = track == nullptr || track->session != sheet.session ? sheet.session : sheet.session + 1;
    if (what == "SESSION" && digits(line.words[2].text)) {
        if (std::stoi(line.words[2].text) != next) {
            return refuse(refusal, line.number,
                          "REM SESSION " + line.words[2].text + " where session " + two_digits(next) + " comes");
        }
        sheet.session = next;
    } else if (what == "LEAD-OUT" && msf_shaped(line.words[2])) {
        return msf_argument(line, 2, sheet.gaps[next].lead_out, refusal);
    } else if (what == "LEAD-IN" && msf_shaped(line.words[2])) {
        return msf_argument(line, 2, sheet.gaps[next].lead_in, refusal);
    }
    return true;
}

bool cue_line(CueSheet& sheet, const SheetLine& line, SheetRefusal& refusal) {
    const std::string keyword = upper_case(line.words[0].text);
    if (keyword == "FILE") {
        return cue_file(sheet, line, refusal);
    }
    if (keyword == "TRACK") {
        return cue_track(sheet, line, refusal);
    }
    if (keyword == "INDEX") {
        return cue_index(sheet, line, refusal);
    }
    if (keyword == "PREGAP" || keyword == "POSTGAP") {
        return cue_gap(sheet, line, keyword == "PREGAP", refusal);
    }
    if (keyword == "FLAGS") {
        return cue_flags(sheet, line, refusal);
    }
    if (keyword == "REM") {
        return cue_rem(sheet, line, refusal);
    }
    for (const char* word : kReadOver) {
        if (keyword == word) {
            return true;
        }
    }
    return refuse(refusal, line.number, "unknown keyword \"" + line.words[0].text + "\"");
}

// A ripper that did not copy a data track may still list it last, with no
// INDEX and no file of its own: the disc is its audio tracks.
void drop_uncopied_data_track(CueSheet& sheet) {
    if (sheet.tracks.size() > 1 && !sheet.tracks.back().audio && sheet.tracks.back().indexes.empty() &&
        !sheet.tracks.back().file_after) {
        sheet.tracks.pop_back();
    }
}

bool parse_cue_sheet(const std::string& text, CueSheet& sheet, SheetRefusal& refusal) {
    std::vector<SheetLine> lines;
    split_cue_lines(text, lines);
    for (const SheetLine& line : lines) {
        if (!cue_line(sheet, line, refusal)) {
            return false;
        }
    }
    drop_uncopied_data_track(sheet);
    if (sheet.tracks.empty()) {
        return refuse(refusal, 0, "names no TRACK");
    }
    for (const CueTrack& track : sheet.tracks) {
        bool index1 = false;
        for (const CueIndex& index : track.indexes) {
            index1 = index1 || index.number == 1;
        }
        if (!index1) {
            return refuse(refusal, track.line, "TRACK " + two_digits(track.number) + " has no INDEX 01");
        }
    }
    return true;
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The one name in `folder` that equals `name` but for case, as a sheet
// written on a system that ignores case may spell it; "" for none or several.
std::string name_in_any_case(const std::string& folder, const std::string& name) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return "";
    }
    std::string found;
    int matches = 0;
    while (const dirent* entry = readdir(listing)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            ++matches;
        }
    }
    closedir(listing);
    return matches == 1 ? found : "";
}

// The file a sheet names: relative to the sheet's folder, its last part in
// any case where only that differs; a name written on Windows also with its
// backslashes as folders and its drive letter dropped, then as its last part
// beside the sheet.
std::string find_sheet_file(const std::string& folder, const std::string& name) {
    const std::string as_written = name[0] == '/' ? name : folder + name;
    const bool windows = name.find('\\') != std::string::npos || (name.size() > 1 && name[1] == ':');
    if (exists(as_written)) {
        return as_written;
    }
    if (!windows) {
        const std::size_t slash = as_written.rfind('/');
        const std::string in_case = name_in_any_case(as_written.substr(0, slash + 1), as_written.substr(slash + 1));
        return in_case.empty() ? as_written : as_written.substr(0, slash + 1) + in_case;
    }
    std::string relative = name.size() > 1 && name[1] == ':' ? name.substr(2) : name;
    for (char& c : relative) {
        c = c == '\\' ? '/' : c;
    }
    relative.erase(0, relative.find_first_not_of('/'));
    if (!relative.empty() && exists(folder + relative)) {
        return folder + relative;
    }
    const std::size_t slash = relative.rfind('/');
    const std::string last = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const std::string in_case = exists(folder + last) ? last : name_in_any_case(folder, last);
    return in_case.empty() ? as_written : folder + in_case;
}

// A stretch of one file that belongs to one track: from an INDEX (or the
// file's start) to the next INDEX in the file (or its end).
struct Region {
    std::size_t track;   // in sheet.tracks
    bool starts_track;   // begins at the track's INDEX 01
    std::int64_t frames; // -1: to the end of the file
    int line;            // of the INDEX it begins at, or of the FILE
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
                regions.push_back(Region{t, false, -1, index.line});
            } else if (!regions.empty() && index.frame <= last_frame) {
                return refuse(refusal, index.line,
                              "INDEX " + two_digits(index.number) + " is not after the INDEX before it in the file");
            }
            if (!regions.empty()) {
                regions.back().frames = index.frame - last_frame;
            }
            regions.push_back(Region{t, index.number == 1, -1, index.line});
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
        regions.push_back(Region{track, false, -1, sheet.files[f].line});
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
    return spans_end(lay.drive.spans) / kSectorBytes;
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
        lay_bytes(lay.drive.spans, SpanKind::silence, previous.postgap * kSectorBytes);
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
        lay_bytes(lay.drive.spans, SpanKind::no_sector, (lead_out + lead_in) * kSectorBytes);
        if (!within_disc(lay, line, refusal)) {
            return false;
        }
        // A session's first track has a pregap of two seconds, in the sheet or not.
        pregap = pregap == 0 && next_starts_at_index1 ? CD_PREGAP_SECTORS : pregap;
    }
    lay_bytes(lay.drive.spans, SpanKind::silence, pregap * kSectorBytes);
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
        if (region.starts_track) {
            lay.layout.tracks[track.number] = TrackLayout{static_cast<std::int32_t>(sector_now(lay)), track.control,
                                                          static_cast<std::uint8_t>(track.session)};
        }
        const std::int64_t in_file = std::min(frames * track.sector_bytes, left);
        if (source.content == AudioContent::lossless) {
            lay_decoded_bytes(lay.drive.spans, source.decoder, byte, in_file);
            pad_to_sector(lay.drive.spans);
        } else if (track.raw) {
            lay_file_bytes(lay.drive.spans, source.fd, byte,
                           std::min(frames * kSectorBytes, disc_bytes_in_file(in_file, track.sector_bytes)),
                           track.audio && source.big_endian, track.sector_bytes);
            pad_to_sector(lay.drive.spans);
        } else {
            lay_bytes(lay.drive.spans, SpanKind::cooked, frames * kSectorBytes);
        }
        byte += frames * track.sector_bytes;
        if (!within_disc(lay, region.line, refusal)) {
            return false;
        }
    }
    return true;
}

APIRET lay_out_sheet(const CueSheet& sheet, const std::string& folder, bool exclusive, OpenDrive& drive,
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
        lay_bytes(drive.spans, SpanKind::silence, sheet.tracks[lay.owner].postgap * kSectorBytes);
        if (!within_disc(lay, sheet.tracks[lay.owner].postgap_line, refusal)) {
            return ERROR_INVALID_DRIVE;
        }
    }
    lay.layout.first_track = static_cast<std::uint8_t>(sheet.tracks.front().number);
    lay.layout.last_track = static_cast<std::uint8_t>(sheet.tracks.back().number);
    lay.layout.lead_out = static_cast<std::int32_t>(sector_now(lay));
    lay.layout.sessions = static_cast<std::uint8_t>(sheet.tracks.back().session);
    lay.layout.session_lead_out[lay.layout.sessions] = lay.layout.lead_out;
    return settle_disc_layout(lay.layout, drive, refusal.reason) ? NO_ERROR : ERROR_INVALID_DRIVE;
}

} // namespace

APIRET open_cue_sheet(const std::string& sheet_path, bool exclusive, OpenDrive& drive, SheetRefusal& refusal) {
    std::string text;
    CueSheet sheet;
    if (!read_sheet_text(drive, text, refusal) || !parse_cue_sheet(text, sheet, refusal)) {
        return ERROR_INVALID_DRIVE;
    }
    return lay_out_sheet(sheet, folder_of(sheet_path), exclusive, drive, refusal);
}
