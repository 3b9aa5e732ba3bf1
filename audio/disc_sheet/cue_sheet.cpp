#include "audio/disc_sheet/cue_sheet.h"
#include "audio/audio.h"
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

bool put_track(std::FILE* stream, const SheetTrack& track) {
    const unsigned number = track.number;
    bool written = std::fprintf(stream, "FILE \"Track%u.Wav\" WAVE\r\n  TRACK %02u AUDIO\r\n", number, number) > 0;
    written = written && put_flags(stream, track.control);
    if (track.isrc.known == 1) {
        written = written && std::fprintf(stream, "    ISRC %.*s\r\n", static_cast<int>(sizeof track.isrc.code),
                                          track.isrc.code) > 0;
    }
    return written && std::fputs("    INDEX 01 00:00:00\r\n", stream) >= 0;
}

} // namespace

bool write_cue_sheet(const char* name, const DiscSheet& sheet) {
    std::FILE* stream = open_output_file(name);
    if (stream == nullptr) {
        print_open_failure(name);
        return false;
    }
    bool written = std::fprintf(stream, "REM DISCID %08X\r\nREM COMMENT \"%s\"\r\n",
                                static_cast<unsigned>(sheet.freedb), kProgramAndVersion) > 0;
    if (sheet.catalog.known == 1) {
        written = written && std::fprintf(stream, "CATALOG %.*s\r\n", static_cast<int>(sizeof sheet.catalog.digits),
                                          sheet.catalog.digits) > 0;
    }
    for (std::uint32_t i = 0; i < sheet.count && written; ++i) {
        written = put_track(stream, sheet.tracks[i]);
    }
    return close_text_file(stream, name, written);
}
