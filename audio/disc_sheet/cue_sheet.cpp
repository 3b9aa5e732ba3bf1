#include "audio/disc_sheet/cue_sheet.h"
#include "audio/audio.h"
#include "platform/disc_arithmetic.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

// The FLAGS line's words for the control bits, in the order sheets give them.
struct FlagWord {
    std::uint8_t bit;
    const char* word;
};
constexpr FlagWord kFlagWords[] = {
    {TRACK_CONTROL_COPY_PERMITTED, "DCP"}, {TRACK_CONTROL_PRE_EMPHASIS, "PRE"}, {TRACK_CONTROL_FOUR_CHANNEL, "4CH"}};

constexpr std::uint8_t kFlagBits =
    TRACK_CONTROL_COPY_PERMITTED | TRACK_CONTROL_PRE_EMPHASIS | TRACK_CONTROL_FOUR_CHANNEL;

// The sheet's keyword of each CD-TEXT field, by CD_TEXT_*: the three a CUE
// sheet knows, the others as remarks.
constexpr const char* kTextKeywords[CD_TEXT_FIELDS] = {"TITLE",        "PERFORMER",    "SONGWRITER",
                                                       "REM COMPOSER", "REM ARRANGER", "REM MESSAGE"};

bool put_flags(std::FILE* stream, std::uint8_t control) {
    if ((control & kFlagBits) == 0) {
        return true;
    }
    bool written = std::fputs("    FLAGS", stream) >= 0;
    for (const FlagWord& flag : kFlagWords) {
        if ((control & flag.bit) != 0) {
            written = written && std::fprintf(stream, " %s", flag.word) > 0;
        }
    }
    return written && std::fputs("\r\n", stream) >= 0;
}

// One field of CD-TEXT in quotes: a quote inside becomes an apostrophe,
// which no reader takes for the string's end, and a control character a
// space, which cannot end the line.
bool put_text(std::FILE* stream, const char* indent, const char* keyword, const char* text) {
    if (text[0] == '\0') {
        return true;
    }
    bool written = std::fprintf(stream, "%s%s \"", indent, keyword) > 0;
    for (const char* c = text; *c != '\0' && written; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        const char shown = byte == '"' ? '\'' : byte < 0x20 || byte == 0x7F ? ' ' : *c;
        written = std::fputc(shown, stream) != EOF;
    }
    return written && std::fputs("\"\r\n", stream) >= 0;
}

bool put_texts(std::FILE* stream, const char* indent, const DiscText& text, std::uint32_t track) {
    bool written = true;
    for (std::uint8_t field = 0; field < CD_TEXT_FIELDS && written; ++field) {
        written = put_text(stream, indent, kTextKeywords[field], text.text[track][field]);
    }
    return written;
}

// "    KEYWORD mm:ss:ff" of a count of sectors.
bool put_time(std::FILE* stream, const char* keyword, std::int32_t sectors) {
    return std::fprintf(stream, "    %s %02d:%02d:%02d\r\n", keyword, static_cast<int>(sectors / CD_SECTORS_PER_MINUTE),
                        static_cast<int>(sectors / CD_SECTORS_PER_SECOND % 60),
                        static_cast<int>(sectors % CD_SECTORS_PER_SECOND)) > 0;
}

bool put_index(std::FILE* stream, std::uint32_t number, std::int32_t sectors) {
    char keyword[16];
    std::snprintf(keyword, sizeof keyword, "INDEX %02u", static_cast<unsigned>(number));
    return put_time(stream, keyword, sectors);
}

bool put_file(std::FILE* stream, std::uint32_t number) {
    return std::fprintf(stream, "FILE \"Track%u.Wav\" WAVE\r\n", static_cast<unsigned>(number)) > 0;
}

// The lines that name the track, before its first INDEX.
bool put_track_head(std::FILE* stream, const SheetTrack& track, const TrackMarks& marks, const DiscText& text) {
    bool written = std::fprintf(stream, "  TRACK %02u AUDIO\r\n", static_cast<unsigned>(track.number)) > 0;
    const std::uint8_t pre = marks.pre_emphasis ? TRACK_CONTROL_PRE_EMPHASIS : 0;
    written = written && put_flags(stream, static_cast<std::uint8_t>(track.control | pre));
    if (track.isrc.known == 1) {
        written = written && std::fprintf(stream, "    ISRC %.*s\r\n", static_cast<int>(sizeof track.isrc.code),
                                          track.isrc.code) > 0;
    }
    return written && put_texts(stream, "    ", text, track.number);
}

// The disc sectors of the file the sheet is in: [first, end), or none.
struct OpenFile {
    bool open;
    std::int32_t first;
    std::int32_t end;
};

// One track: where its pause lies in the open file, its TRACK line and
// INDEX 00 go there and INDEX 01 after its own FILE line; else its own FILE
// line first, and a pause no file holds as PREGAP. Its index marks last, at
// their place in its file.
bool put_track(std::FILE* stream, const SheetTrack& track, const DiscMarks& marks, OpenFile& file) {
    const TrackMarks& own = marks.tracks[track.number];
    const std::int32_t pause = own.pause_first < track.first ? own.pause_first : track.first;
    const bool held = file.open && pause < track.first && file.first <= pause && pause < file.end;
    bool written = held || put_file(stream, track.number);
    written = written && put_track_head(stream, track, own, marks.text);
    if (held) {
        written = written && put_index(stream, 0, pause - file.first) && put_file(stream, track.number);
    } else if (pause < track.first) {
        written = written && put_time(stream, "PREGAP", track.first - pause);
    }
    written = written && put_index(stream, 1, 0);
    for (std::uint32_t k = 0; k < own.index_count && k < kMaxIndexMarks && written; ++k) {
        const std::int32_t at = own.index_at[k];
        if (at < track.first || at >= track.end) {
            break; // a mark outside the file has no place in it, nor the ones after it
        }
        written = put_index(stream, k + 2, at - track.first);
    }
    file = OpenFile{true, track.first, track.end};
    return written;
}

} // namespace

bool write_cue_sheet(const char* name, const DiscSheet& sheet, const DiscMarks& marks) {
    // 1. The file.
    std::FILE* stream = open_output_file(name);
    if (stream == nullptr) {
        print_open_failure(name);
        return false;
    }
    // 2. What the disc says of itself.
    bool written = std::fprintf(stream, "REM DISCID %08X\r\nREM COMMENT \"%s\"\r\n",
                                static_cast<unsigned>(sheet.freedb), kProgramAndVersion) > 0;
    if (sheet.catalog.known == 1) {
        written = written && std::fprintf(stream, "CATALOG %.*s\r\n", static_cast<int>(sizeof sheet.catalog.digits),
                                          sheet.catalog.digits) > 0;
    }
    written = written && put_texts(stream, "", marks.text, 0);
    // 3. The hidden track's file, then each track's.
    OpenFile file{false, 0, 0};
    if (sheet.hidden_end > 0) {
        written = written && put_file(stream, 0);
        file = OpenFile{true, 0, sheet.hidden_end};
    }
    for (std::uint32_t i = 0; i < sheet.count && written; ++i) {
        written = put_track(stream, sheet.tracks[i], marks, file);
    }
    return close_text_file(stream, name, written);
}
