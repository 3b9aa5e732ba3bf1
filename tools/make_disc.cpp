// korvex-make-disc: writes a disc image (BIN with a CUE sheet or a cdrdao TOC)
// with the tracks asked for, for tests, the demo and benchmarks.
//
//   korvex-make-disc [--toc] [--tone] BASE TRACK...
//   TRACK = audio:SECTORS[:dcp][:pre][:4ch] | mode1:SECTORS | mode2:SECTORS
//
// BASE.bin gets the sectors, BASE.cue (or BASE.toc) describes them. Sectors
// hold the address pattern of tools/sector_pattern.h, or with --tone audio
// tracks hold a sine tone, a different pitch for each track.
#include "tools/sector_pattern.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

enum class TrackMode { audio, mode1, mode2 };

struct TrackSpec {
    TrackMode mode;
    std::int32_t sectors;
    bool copy_permitted;
    bool pre_emphasis;
    bool four_channels;
};

struct Options {
    bool toc;
    bool tone;
    std::string base;
    std::vector<TrackSpec> tracks;
};

bool parse_track(const std::string& text, TrackSpec& track) {
    track = TrackSpec{TrackMode::audio, 0, false, false, false};
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1) {
        parts.push_back(text.substr(from, colon - from));
    }
    parts.push_back(text.substr(from));
    if (parts.size() < 2) {
        return false;
    }
    if (parts[0] == "audio") {
        track.mode = TrackMode::audio;
    } else if (parts[0] == "mode1") {
        track.mode = TrackMode::mode1;
    } else if (parts[0] == "mode2") {
        track.mode = TrackMode::mode2;
    } else {
        return false;
    }
    char* end = nullptr;
    const long sectors = std::strtol(parts[1].c_str(), &end, 10);
    if (*end != '\0' || sectors < 0 || sectors > 400000) {
        return false;
    }
    track.sectors = static_cast<std::int32_t>(sectors);
    for (std::size_t i = 2; i < parts.size(); ++i) {
        if (parts[i] == "dcp") {
            track.copy_permitted = true;
        } else if (parts[i] == "pre") {
            track.pre_emphasis = true;
        } else if (parts[i] == "4ch") {
            track.four_channels = true;
        } else {
            return false;
        }
    }
    return true;
}

bool parse_options(int argc, char** argv, Options& options) {
    options = Options{false, false, {}, {}};
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--toc") == 0) {
            options.toc = true;
        } else if (std::strcmp(argv[i], "--tone") == 0) {
            options.tone = true;
        } else {
            return false;
        }
    }
    if (i >= argc) {
        return false;
    }
    options.base = argv[i++];
    for (; i < argc; ++i) {
        TrackSpec track;
        if (!parse_track(argv[i], track)) {
            std::fprintf(stderr, "korvex-make-disc: bad track '%s'\n", argv[i]);
            return false;
        }
        options.tracks.push_back(track);
    }
    return !options.tracks.empty();
}

std::string file_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string msf_text(std::int32_t sectors) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", sectors / 4500, sectors / 75 % 60, sectors % 75);
    return text;
}

std::uint8_t bcd(std::int32_t value) {
    return static_cast<std::uint8_t>(value / 10 << 4 | value % 10);
}

// A raw data sector: sync, header with the address and mode, then the pattern.
void fill_data_sector(std::uint8_t* sector, std::int32_t address, std::uint8_t mode) {
    fill_pattern_sector(sector, address);
    std::memset(sector, 0xFF, 12);
    sector[0] = 0x00;
    sector[11] = 0x00;
    const std::int32_t frames = address + 150;
    sector[12] = bcd(frames / 4500);
    sector[13] = bcd(frames / 75 % 60);
    sector[14] = bcd(frames % 75);
    sector[15] = mode;
}

// 16-bit stereo sine samples, continuous across the sectors of a track.
void fill_tone_sector(std::uint8_t* sector, std::int32_t sector_in_track, double frequency) {
    constexpr int kFrames = 2352 / 4;
    for (int i = 0; i < kFrames; ++i) {
        const double t = (static_cast<double>(sector_in_track) * kFrames + i) / 44100.0;
        const auto sample =
            static_cast<std::int16_t>(std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * frequency * t)));
        const auto bits = static_cast<std::uint16_t>(sample);
        for (int channel = 0; channel < 2; ++channel) {
            sector[i * 4 + channel * 2] = static_cast<std::uint8_t>(bits);
            sector[i * 4 + channel * 2 + 1] = static_cast<std::uint8_t>(bits >> 8);
        }
    }
}

bool write_bin(const Options& options, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    std::uint8_t sector[kPatternSectorBytes];
    std::int32_t address = 0;
    for (std::size_t t = 0; t < options.tracks.size(); ++t) {
        const TrackSpec& track = options.tracks[t];
        for (std::int32_t i = 0; i < track.sectors; ++i, ++address) {
            if (track.mode == TrackMode::mode1) {
                fill_data_sector(sector, address, 1);
            } else if (track.mode == TrackMode::mode2) {
                fill_data_sector(sector, address, 2);
            } else if (options.tone) {
                fill_tone_sector(sector, i, 220.0 * static_cast<double>(t + 2) / 2.0);
            } else {
                fill_pattern_sector(sector, address);
            }
            if (std::fwrite(sector, sizeof sector, 1, file) != 1) {
                std::perror(path.c_str());
                std::fclose(file);
                return false;
            }
        }
    }
    return std::fclose(file) == 0;
}

std::string cue_sheet(const Options& options, const std::string& bin_name) {
    std::string text = "FILE \"" + bin_name + "\" BINARY\n";
    std::int32_t start = 0;
    for (std::size_t t = 0; t < options.tracks.size(); ++t) {
        const TrackSpec& track = options.tracks[t];
        char line[64];
        const char* mode = track.mode == TrackMode::audio   ? "AUDIO"
                           : track.mode == TrackMode::mode1 ? "MODE1/2352"
                                                            : "MODE2/2352";
        std::snprintf(line, sizeof line, "  TRACK %02zu %s\n", t + 1, mode);
        text += line;
        std::string flags;
        flags += track.copy_permitted ? " DCP" : "";
        flags += track.four_channels ? " 4CH" : "";
        flags += track.pre_emphasis ? " PRE" : "";
        if (!flags.empty()) {
            text += "    FLAGS" + flags + "\n";
        }
        text += "    INDEX 01 " + msf_text(start) + "\n";
        start += track.sectors;
    }
    return text;
}

std::string toc_file(const Options& options, const std::string& bin_name) {
    bool data = false;
    for (const TrackSpec& track : options.tracks) {
        data = data || track.mode != TrackMode::audio;
    }
    std::string text = data ? "CD_ROM\n" : "CD_DA\n";
    std::int32_t start = 0;
    for (const TrackSpec& track : options.tracks) {
        text += "\n";
        if (track.mode == TrackMode::audio) {
            text += "TRACK AUDIO\n";
            text += track.copy_permitted ? "COPY\n" : "NO COPY\n";
            text += track.pre_emphasis ? "PRE_EMPHASIS\n" : "NO PRE_EMPHASIS\n";
            text += track.four_channels ? "FOUR_CHANNEL_AUDIO\n" : "TWO_CHANNEL_AUDIO\n";
        } else {
            text += track.mode == TrackMode::mode1 ? "TRACK MODE1_RAW\n" : "TRACK MODE2_RAW\n";
        }
        // FILE with start and length for data tracks too: libcdio 2.1 takes
        // the length of a DATAFILE line for the track's start.
        text += "FILE \"" + bin_name + "\" " + msf_text(start) + " " + msf_text(track.sectors) + "\n";
        start += track.sectors;
    }
    return text;
}

bool write_text(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr, "usage: korvex-make-disc [--toc] [--tone] BASE "
                             "audio:SECTORS[:dcp][:pre][:4ch]|mode1:SECTORS|mode2:SECTORS ...\n");
        return 2;
    }
    const std::string bin_path = options.base + ".bin";
    const std::string bin_name = file_part(bin_path);
    if (!write_bin(options, bin_path)) {
        return 1;
    }
    const bool written = options.toc ? write_text(options.base + ".toc", toc_file(options, bin_name))
                                     : write_text(options.base + ".cue", cue_sheet(options, bin_name));
    return written ? 0 : 1;
}
