#include "tools/options/track_places.h"

#include "platform/disc_arithmetic.h"

#include <cstdio>

namespace {

const char* extension_of(const Options& options) {
    if (options.lossless) {
        return options.codec == Codec::flac ? "flac" : "wv";
    }
    return options.wav ? "wav" : "bin";
}

} // namespace

std::vector<TrackPlace> lay_out(const Options& options) {
    std::vector<TrackPlace> places;
    std::int32_t position = 0;
    int session = 1;
    for (std::size_t t = 0; t < options.tracks.size(); ++t) {
        position += t > 0 ? options.pregap : 0;
        // Between sessions: the lead-out, the next lead-in and the next first track's pregap.
        if (options.tracks[t].new_session) {
            position += session++ == 1 ? CD_GAP_AFTER_FIRST_SESSION : CD_GAP_AFTER_LATER_SESSION;
        }
        places.push_back(TrackPlace{position, position + options.tracks[t].sectors});
        position += options.tracks[t].sectors;
    }
    return places;
}

bool in_file(const std::vector<TrackPlace>& places, std::int32_t address, std::size_t& t) {
    while (t + 1 < places.size() && address >= places[t + 1].start) {
        ++t;
    }
    return address < places[t].end;
}

std::int64_t sectors_in_files(const std::vector<TrackPlace>& places, std::int32_t first, std::int32_t end) {
    std::int64_t sectors = 0;
    std::size_t t = 0;
    for (std::int32_t address = first; address < end; ++address) {
        sectors += in_file(places, address, t) ? 1 : 0;
    }
    return sectors;
}

std::string track_file(const Options& options, std::size_t t) {
    if (!options.split) {
        return options.base + "." + extension_of(options);
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%02zu.%s", t + 1, extension_of(options));
    return options.base + suffix;
}

std::string file_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
