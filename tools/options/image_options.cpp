// The generator's command line: options first, then BASE and the tracks.
#include "tools/options/image_options.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A track's or a gap's length in sectors, up to far more than any test needs.
constexpr long kMostSectors = 400000;

bool read_count(const char* text, std::int32_t& value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < 0 || number > kMostSectors) {
        return false;
    }
    value = static_cast<std::int32_t>(number);
    return true;
}

bool parse_track(const std::string& text, TrackShape& track) {
    track = TrackShape{TrackMode::audio, 0, false, false, false, false};
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1) {
        parts.push_back(text.substr(from, colon - from));
    }
    parts.push_back(text.substr(from));
    if (parts.size() < 2 || !read_count(parts[1].c_str(), track.sectors)) {
        return false;
    }
    if (parts[0] == "mode1") {
        track.mode = TrackMode::mode1;
    } else if (parts[0] == "mode2") {
        track.mode = TrackMode::mode2;
    } else if (parts[0] != "audio") {
        return false;
    }
    for (std::size_t i = 2; i < parts.size(); ++i) {
        if (parts[i] == "dcp") {
            track.copy_permitted = true;
        } else if (parts[i] == "pre") {
            track.pre_emphasis = true;
        } else if (parts[i] == "4ch") {
            track.four_channels = true;
        } else if (parts[i] == "session") {
            track.new_session = true;
        } else {
            return false;
        }
    }
    return true;
}

bool read_shape_number(const char* text, unsigned& value) {
    std::int32_t number = 0;
    if (!read_count(text, number) || number == 0) {
        return false;
    }
    value = static_cast<unsigned>(number);
    return true;
}

// The options that set the shape of FLAC and WavPack files.
bool parse_shape_option(const std::string& option, const char* value, EncodedShape& shape) {
    if (option == "--bits") {
        return value != nullptr && read_shape_number(value, shape.bits) && (shape.bits == 16 || shape.bits == 24);
    }
    if (option == "--rate") {
        return value != nullptr && read_shape_number(value, shape.rate);
    }
    if (option == "--channels") {
        return value != nullptr && read_shape_number(value, shape.channels) && shape.channels <= kMaxEncodedChannels;
    }
    return false;
}

// A --text value, TRACK:FIELD:TEXT, with the field by name.
bool parse_text(const std::string& value, TextEntry& entry) {
    static const char* const kFields[] = {"title", "performer", "songwriter", "composer", "arranger", "message"};
    const std::size_t first = value.find(':');
    const std::size_t second = first == std::string::npos ? first : value.find(':', first + 1);
    std::int32_t track = 0;
    if (second == std::string::npos || !read_count(value.substr(0, first).c_str(), track) || track > 99) {
        return false;
    }
    const std::string field = value.substr(first + 1, second - first - 1);
    for (int f = 0; f < 6; ++f) {
        if (field == kFields[f]) {
            entry = TextEntry{track, f, value.substr(second + 1)};
            return true;
        }
    }
    return false;
}

} // namespace

bool parse_options(int argc, char** argv, Options& options) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string option = argv[i];
        if (option == "--flac" || option == "--wavpack") {
            options.lossless = true;
            options.codec = option == "--flac" ? Codec::flac : Codec::wavpack;
        } else if (option == "--noise") {
            options.noise = true;
        } else if (option == "--no-length") {
            options.shape.length_given = false;
        } else if (option == "--hybrid") {
            options.shape.hybrid = true;
        } else if (option == "--bits" || option == "--rate" || option == "--channels") {
            if (!parse_shape_option(option, i + 1 < argc ? argv[++i] : nullptr, options.shape)) {
                return false;
            }
        } else if (option == "--toc") {
            options.toc = true;
        } else if (option == "--nrg") {
            options.nrg = true;
        } else if (option == "--dao" || option == "--v1" || option == "--sub" || option == "--cooked" ||
                   option == "--form1" || option == "--tinf") {
            bool& flag = option == "--dao"      ? options.dao
                         : option == "--v1"     ? options.nero_v1
                         : option == "--sub"    ? options.with_sub
                         : option == "--cooked" ? options.cooked
                         : option == "--form1"  ? options.form1
                                                : options.tinf;
            flag = true;
        } else if (option == "--ccd") {
            options.ccd = true;
        } else if (option == "--lean-sessions") {
            options.lean_sessions = true;
        } else if (option == "--tone") {
            options.tone = true;
        } else if (option == "--gaps-after") {
            options.gaps_after = true;
        } else if (option == "--split") {
            options.split = true;
        } else if (option == "--wav") {
            options.split = options.wav = true;
        } else if (option == "--pregap" && i + 1 < argc) {
            if (!read_count(argv[++i], options.pregap)) {
                return false;
            }
        } else if (option == "--index0" && i + 1 < argc) {
            if (!read_count(argv[++i], options.index0)) {
                return false;
            }
        } else if (option == "--index2" && i + 1 < argc) {
            if (!read_count(argv[++i], options.index2) || options.index2 == 0) {
                return false;
            }
        } else if (option == "--text" && i + 1 < argc) {
            TextEntry entry;
            if (!parse_text(argv[++i], entry)) {
                return false;
            }
            options.text.push_back(entry);
        } else {
            return false;
        }
    }
    if (i >= argc || (options.toc && (options.split || options.pregap > 0 || options.index0 > 0 || options.lossless)) ||
        (options.lossless && options.wav) || (options.shape.hybrid && options.codec != Codec::wavpack) ||
        (options.gaps_after && (!options.split || options.pregap > 0))) {
        return false;
    }
    options.base = argv[i++];
    for (; i < argc; ++i) {
        TrackShape track;
        const bool audio_files = options.wav || options.lossless;
        if (!parse_track(argv[i], track) || (audio_files && track.mode != TrackMode::audio)) {
            std::fprintf(stderr, "korvex-make-disc: bad track '%s'\n", argv[i]);
            return false;
        }
        options.tracks.push_back(track);
    }
    bool sessions = false;
    for (const TrackShape& track : options.tracks) {
        sessions = sessions || track.new_session;
    }
    const bool one_image = options.nrg || options.ccd;
    const bool nero_options = options.dao || options.nero_v1 || options.with_sub || options.cooked || options.tinf;
    // TINF is a track-at-once list, of images of 32-bit chunks only.
    options.nero_v1 = options.nero_v1 || options.tinf;
    const bool tinf_fits = !options.tinf || !options.dao;
    // Index marks and CD-TEXT: of a DAO Nero image or a CloneCD one alone,
    // a pause inside the track before it.
    const bool marks = options.index0 > 0 || options.index2 > 0 || !options.text.empty();
    bool pauses_fit = true;
    for (std::size_t t = 0; t + 1 < options.tracks.size(); ++t) {
        pauses_fit = pauses_fit && (options.tracks[t + 1].new_session || options.index0 < options.tracks[t].sectors);
    }
    const bool marks_fit = !one_image || !marks || ((options.dao || options.ccd) && pauses_fit);
    return !options.tracks.empty() && !options.tracks[0].new_session && (!sessions || one_image) &&
           (!nero_options || options.nrg) && !(options.nrg && options.ccd) && (!options.form1 || options.cooked) &&
           tinf_fits && (!options.lean_sessions || options.ccd) && marks_fit &&
           (one_image || (options.index2 == 0 && options.text.empty())) &&
           (!one_image || (!options.toc && !options.split && !options.lossless && options.pregap == 0));
}
