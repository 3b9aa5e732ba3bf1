// CUE sheets: each line's keyword read by a function of its own into the
// sheet's files, tracks and indexes.
#include "platform/posix/image/cue/cue_sheet.h"

#include "platform/posix/model/disc_codes.h"

#include <cstdio>

namespace {

struct TrackMode {
    const char* name;
    std::int32_t sector_bytes;
    bool audio;
    bool raw;
    CookedForm form; // of a track that is not raw
    bool placeholder = false;
};

const TrackMode kModes[] = {
    {"AUDIO", CDROM_RAW_SECTOR_BYTES, true, true, CookedForm::mode1},
    {"CDG", CD_RAW_SUBCHANNEL_SECTOR_BYTES, true, true, CookedForm::mode1},
    {"MODE1/2048", CD_MODE1_DATA_BYTES, false, false, CookedForm::mode1},
    {"MODE1/2352", CDROM_RAW_SECTOR_BYTES, false, true, CookedForm::mode1},
    {"MODE1/2448", CD_RAW_SUBCHANNEL_SECTOR_BYTES, false, true, CookedForm::mode1},
    {"MODE2/2048", CD_MODE1_DATA_BYTES, false, false, CookedForm::mode2_form1},
    {"MODE2/2324", CD_FORM2_DATA_BYTES, false, false, CookedForm::mode2_form2},
    {"MODE2/2336", CD_MODE2_DATA_BYTES, false, false, CookedForm::mode2_stored},
    {"MODE2/2352", CDROM_RAW_SECTOR_BYTES, false, true, CookedForm::mode1},
    {"MODE2/2448", CD_RAW_SUBCHANNEL_SECTOR_BYTES, false, true, CookedForm::mode1},
    {"CDI/2336", CD_MODE2_DATA_BYTES, false, false, CookedForm::mode2_stored},
    {"CDI/2352", CDROM_RAW_SECTOR_BYTES, false, true, CookedForm::mode1},
    // EAC's words for a data track it did not copy: a track of no known mode.
    {"MODEX/2XXX", CDROM_RAW_SECTOR_BYTES, false, true, CookedForm::mode1, true},
};

// Commands that describe the disc's text and codes and lay out nothing.
const char* const kReadOver[] = {"CDTEXTFILE", "DISC_ID", "GENRE", "TOC_INFO1", "TOC_INFO2", "UPC_EAN", "SIZE_INFO"};

// The text lines, by CD_TEXT_* field: TITLE, PERFORMER and SONGWRITER as
// keywords; COMPOSER, ARRANGER and MESSAGE as keywords or after REM, as
// our own Disc.cue writes them.
const char* const kTextFields[CD_TEXT_FIELDS] = {"TITLE", "PERFORMER", "SONGWRITER", "COMPOSER", "ARRANGER", "MESSAGE"};
constexpr int kFirstRemField = CD_TEXT_COMPOSER;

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
    if (!digits(m) || !digits(s) || !digits(f) || std::stol(s) >= 60 || std::stol(f) >= CD_SECTORS_PER_SECOND) {
        return false;
    }
    sectors = std::stoll(m) * CD_SECTORS_PER_MINUTE + std::stol(s) * CD_SECTORS_PER_SECOND + std::stol(f);
    return true;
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
    // Numbers rise, with gaps where a sheet leaves tracks out (the copies of a
    // disc of audio, data, audio name TRACK 01 and TRACK 03).
    const int number = std::stoi(line.words[1].text);
    const CueTrack* previous = current_track(sheet);
    if (previous == nullptr ? number < 1 || number > kMaxTracks : number <= previous->number) {
        return refuse(refusal, line.number,
                      previous == nullptr
                          ? "TRACK " + line.words[1].text + ": track numbers run from 01 to 99"
                          : "TRACK " + line.words[1].text + " after TRACK " + two_digits(previous->number) +
                                ": track numbers rise from one track to the next");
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
                                            known.placeholder ? line.words[2].text : mode,
                                            known.sector_bytes,
                                            known.audio,
                                            known.raw,
                                            known.form,
                                            control,
                                            0,
                                            0,
                                            0,
                                            0,
                                            sheet.session,
                                            false,
                                            {},
                                            "",
                                            known.placeholder,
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

// CATALOG and 13 digits: the disc's media catalog number. One of another
// form, or all zeros, is none: a disc's codes never make its audio wrong.
void cue_catalog(CueSheet& sheet, const SheetLine& line) {
    sheet.catalog = sheet_catalog(line.words.size() == 2 ? line.words[1].text : "");
}

// ISRC and the track's code, CCOOOYYNNNNN or CC-OOO-YY-NNNNN; one of
// another form, or one before any TRACK, is none.
void cue_isrc(CueSheet& sheet, const SheetLine& line) {
    if (CueTrack* track = current_track(sheet)) {
        track->isrc = sheet_isrc(line.words.size() == 2 ? line.words[1].text : "");
    }
}

// The CD_TEXT_* field a text keyword names, from `first` on; -1 for none.
int text_field(const std::string& keyword, int first) {
    for (int field = first; field < CD_TEXT_FIELDS; ++field) {
        if (keyword == kTextFields[field]) {
            return field;
        }
    }
    return -1;
}

// A text line: the words after its keyword (and REM), one blank between
// them, for the disc before the first TRACK and for the track after one. A
// line with no words is read over: text never makes the audio wrong.
void cue_text(CueSheet& sheet, const SheetLine& line, std::size_t first_word, int field) {
    if (line.words.size() <= first_word) {
        return;
    }
    std::string text = line.words[first_word].text;
    for (std::size_t i = first_word + 1; i < line.words.size(); ++i) {
        text += " " + line.words[i].text;
    }
    CueTrack* track = current_track(sheet);
    (track == nullptr ? sheet.text : track->text)[field] = sheet_text_as_utf8(text);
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
// is a remark. REM COMPOSER, REM ARRANGER and REM MESSAGE are text lines.
bool cue_rem(CueSheet& sheet, const SheetLine& line, SheetRefusal& refusal) {
    const int field =
        line.words.size() < 2 || line.words[1].quoted ? -1 : text_field(upper_case(line.words[1].text), kFirstRemField);
    if (field >= 0) {
        cue_text(sheet, line, 2, field);
        return true;
    }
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
    if (keyword == "CATALOG") {
        cue_catalog(sheet, line);
        return true;
    }
    if (keyword == "ISRC") {
        cue_isrc(sheet, line);
        return true;
    }
    if (const int field = text_field(keyword, 0); field >= 0) {
        cue_text(sheet, line, 1, field);
        return true;
    }
    for (const char* word : kReadOver) {
        if (keyword == word) {
            return true;
        }
    }
    return refuse(refusal, line.number, "unknown keyword \"" + line.words[0].text + "\"");
}

} // namespace

bool starts_track(const CueTrack& track, const CueIndex& index) {
    return index.number == 1 || (track.audio && index.number == 0 && track.indexes.size() == 1 && index.frame == 0);
}

std::string two_digits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

bool parse_cue_sheet(const std::string& text, CueSheet& sheet, SheetRefusal& refusal) {
    std::vector<SheetLine> lines;
    split_cue_lines(text, lines);
    for (const SheetLine& line : lines) {
        if (!cue_line(sheet, line, refusal)) {
            return false;
        }
    }
    if (!read_over_uncopied_tracks(sheet, refusal)) {
        return false;
    }
    if (sheet.tracks.empty()) {
        return refuse(refusal, 0, "names no TRACK");
    }
    for (const CueTrack& track : sheet.tracks) {
        bool start = false;
        for (const CueIndex& index : track.indexes) {
            start = start || starts_track(track, index);
        }
        if (!start) {
            return refuse(refusal, track.line, "TRACK " + two_digits(track.number) + " has no INDEX 01");
        }
    }
    return true;
}
