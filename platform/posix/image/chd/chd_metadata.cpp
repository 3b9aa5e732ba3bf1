// The track metadata of a CHD: a chain of entries from the header's
// metadata offset, each a 16-byte head (tag, flags, length, next) and its
// text. CD tracks are CHT2 entries ("TRACK:1 TYPE:AUDIO SUBTYPE:NONE
// FRAMES:300 PREGAP:0 PGTYPE:VAUDIO PGSUB:NONE POSTGAP:0"), or CHTR of older
// files, which have no gaps.
#include "platform/big_endian.h"
#include "platform/posix/image/chd/chd_file.h"
#include "platform/posix/model/whole_read.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t kTagCht2 = 0x43485432; // "CHT2"
constexpr std::uint32_t kTagChtr = 0x43485452; // "CHTR"
constexpr std::uint32_t kEntryHeadBytes = 16;
constexpr std::uint32_t kLongestText = 256;
constexpr std::size_t kMostEntries = 1000;

// The value after `key` in the text ("FRAMES:" gives "300"), or "" when absent;
// a key is a word of its own, so "TYPE:" is not found in "PGTYPE:".
std::string value_of(const std::string& text, const std::string& key) {
    const std::string spaced = " " + text;
    const std::size_t at = spaced.find(" " + key);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t from = at + 1 + key.size();
    return spaced.substr(from, spaced.find(' ', from) - from);
}

// A whole decimal number of at most six digits, or -1.
std::int32_t number_of(const std::string& digits) {
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    return static_cast<std::int32_t>(std::strtol(digits.c_str(), nullptr, 10));
}

bool type_of(const std::string& name, ChdTrackType& type) {
    static const struct {
        const char* name;
        ChdTrackType type;
    } kTypes[] = {
        {"AUDIO", ChdTrackType::audio},
        {"MODE1_RAW", ChdTrackType::raw},
        {"MODE2_RAW", ChdTrackType::raw},
        {"MODE1", ChdTrackType::mode1},
        {"MODE2_FORM1", ChdTrackType::mode2_form1},
        {"MODE2_FORM2", ChdTrackType::mode2_form2},
        {"MODE2", ChdTrackType::mode2_formless},
        {"MODE2_FORM_MIX", ChdTrackType::mode2_formless},
    };
    for (const auto& known : kTypes) {
        if (name == known.name) {
            type = known.type;
            return true;
        }
    }
    return false;
}

// One entry's text as a track; `reason` says what is wrong with it.
bool track_of(const std::string& text, bool with_gaps, ChdTrack& track, std::string& reason) {
    track = ChdTrack{
        number_of(value_of(text, "TRACK:")), ChdTrackType::audio, number_of(value_of(text, "FRAMES:")), 0, false, 0};
    if (track.number < 1 || track.frames < 1) {
        reason = "damaged track metadata: " + text;
        return false;
    }
    if (!type_of(value_of(text, "TYPE:"), track.type)) {
        reason = "track " + std::to_string(track.number) + " of type " + value_of(text, "TYPE:") + " is not read";
        return false;
    }
    if (value_of(text, "SUBTYPE:") != "NONE" && value_of(text, "SUBTYPE:") != "RW_RAW" &&
        value_of(text, "SUBTYPE:") != "RW") {
        reason = "damaged track metadata: " + text;
        return false;
    }
    if (!with_gaps) {
        return true;
    }
    track.pregap = number_of(value_of(text, "PREGAP:"));
    track.postgap = number_of(value_of(text, "POSTGAP:"));
    // A pregap of type "V..." is stored in the track's frames; any other is silence to lay.
    track.pregap_stored = value_of(text, "PGTYPE:").rfind('V', 0) == 0;
    if (track.pregap < 0 || track.postgap < 0 || (track.pregap_stored && track.pregap > track.frames)) {
        reason = "damaged track metadata: " + text;
        return false;
    }
    return true;
}

} // namespace

bool read_chd_tracks(int fd, std::int64_t file_bytes, std::uint64_t meta_offset, std::vector<ChdTrack>& tracks,
                     std::string& reason) {
    const auto file = static_cast<std::uint64_t>(file_bytes);
    std::vector<std::uint64_t> visited;
    for (std::uint64_t at = meta_offset; at != 0;) {
        // 1. The entry's head, inside the file, the chain not looping back
        //    to an entry it has passed.
        std::uint8_t head[kEntryHeadBytes];
        const bool again = std::find(visited.begin(), visited.end(), at) != visited.end();
        visited.push_back(at);
        if (again || visited.size() > kMostEntries || at + kEntryHeadBytes > file ||
            !read_whole(fd, head, kEntryHeadBytes, static_cast<std::int64_t>(at))) {
            reason = "damaged CHD metadata";
            return false;
        }
        const std::uint32_t tag = load_be32(head);
        const std::uint32_t length = load_be24(head + 5);
        const std::uint64_t next = load_be64(head + 8);
        if (at + kEntryHeadBytes + length > file) {
            reason = "damaged CHD metadata";
            return false;
        }
        // 2. A track entry's text, in track order.
        if (tag == kTagCht2 || tag == kTagChtr) {
            char text[kLongestText + 1] = {};
            if (length > kLongestText ||
                !read_whole(fd, text, length, static_cast<std::int64_t>(at + kEntryHeadBytes))) {
                reason = "damaged CHD metadata";
                return false;
            }
            ChdTrack track{};
            if (!track_of(std::string(text, strnlen(text, length)), tag == kTagCht2, track, reason)) {
                return false;
            }
            if (track.number != static_cast<std::int32_t>(tracks.size()) + 1) {
                reason = "track " + std::to_string(track.number) + " out of order in the CHD metadata";
                return false;
            }
            tracks.push_back(track);
        }
        at = next;
    }
    if (tracks.empty()) {
        reason = "no CD tracks in the CHD";
        return false;
    }
    return true;
}
