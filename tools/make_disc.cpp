// korvex-make-disc: writes a disc image with the tracks asked for, for tests,
// the demo and benchmarks.
//
//   korvex-make-disc [options] BASE TRACK...
//   TRACK = audio:SECTORS[:dcp][:pre][:4ch] | mode1:SECTORS | mode2:SECTORS
//
//   --toc        a cdrdao TOC instead of a CUE sheet (one BIN)
//   --nrg        a Nero image, BASE.nrg, of one audio track, instead of both
//   --tone       audio tracks hold a sine tone, a different pitch a track
//   --split      one BIN a track, BASE-NN.bin
//   --wav        one WAV a track, BASE-NN.wav (audio tracks only)
//   --flac       a FLAC file, BASE.flac, or with --split one a track, BASE-NN.flac
//   --wavpack    a WavPack file, BASE.wv, or with --split one a track, BASE-NN.wv
//                (audio tracks only; the sheet gives them the type WAVE, as
//                sheets of such albums often do)
//   --noise      audio tracks hold noise-like audio that compresses as music
//                does, for benchmarks of decoders
//   --bits N, --rate N, --channels N, --no-length, --hybrid
//                FLAC and WavPack files of shapes no CD holds: N-bit samples,
//                N Hz, N channels, no length in the header; a hybrid WavPack
//                file with its correction file, BASE.wvc
//   --pregap N   a PREGAP of N sectors of silence before every track but the first
//   --index0 N   an INDEX 00 N sectors before every track but the first
//   --gaps-after with --split and --index0: each INDEX 00 part at the end of
//                the previous track's file, not at the start of its own
//
// The sectors hold the address pattern of tools/sector_pattern.h: each one
// its own disc address, so that every sector read can be traced.
#include "tools/posix/lossless_encoder.h"
#include "tools/sector_pattern.h"
#include "tools/wave_header_bytes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

enum class TrackMode { audio, mode1, mode2 };

struct TrackShape {
    TrackMode mode;
    std::int32_t sectors;
    bool copy_permitted;
    bool pre_emphasis;
    bool four_channels;
};

struct Options {
    bool toc = false;
    bool nrg = false;
    bool tone = false;
    bool split = false;
    bool wav = false;
    bool lossless = false;
    Codec codec = Codec::flac;
    EncodedShape shape;
    bool noise = false;
    std::int32_t pregap = 0;
    std::int32_t index0 = 0;
    bool gaps_after = false;
    std::string base;
    std::vector<TrackShape> tracks;
};

// Where a track lies on the disc: its INDEX 01 and the end of its own
// sectors, before the next track's pregap.
struct TrackPlace {
    std::int32_t start;
    std::int32_t end;
};

bool read_count(const char* text, std::int32_t& value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < 0 || number > 400000) {
        return false;
    }
    value = static_cast<std::int32_t>(number);
    return true;
}

bool parse_track(const std::string& text, TrackShape& track) {
    track = TrackShape{TrackMode::audio, 0, false, false, false};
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
    const bool one_audio_track = options.tracks.size() == 1 && options.tracks[0].mode == TrackMode::audio;
    return !options.tracks.empty() &&
           (!options.nrg || (one_audio_track && !options.toc && !options.split && !options.tone));
}

std::vector<TrackPlace> lay_out(const Options& options) {
    std::vector<TrackPlace> places;
    std::int32_t position = 0;
    for (std::size_t t = 0; t < options.tracks.size(); ++t) {
        position += t > 0 ? options.pregap : 0;
        places.push_back(TrackPlace{position, position + options.tracks[t].sectors});
        position += options.tracks[t].sectors;
    }
    return places;
}

std::string file_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* extension_of(const Options& options) {
    if (options.lossless) {
        return options.codec == Codec::flac ? "flac" : "wv";
    }
    return options.wav ? "wav" : "bin";
}

std::string track_file(const Options& options, std::size_t t) {
    if (!options.split) {
        return options.base + "." + extension_of(options);
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%02zu.%s", t + 1, extension_of(options));
    return options.base + suffix;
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
            store_le16(sector + i * 4 + channel * 2, bits);
        }
    }
}

// Audio with the statistics of music rather than of a test pattern: noise
// through a one-pole low-pass filter, which lossless coders shrink to about
// two thirds, as they do a record. Each sector's noise follows from its
// address.
void fill_noise_sector(std::uint8_t* sector, std::int32_t address) {
    std::uint32_t state = static_cast<std::uint32_t>(address) * 2654435761u + 1;
    std::int32_t level[2] = {0, 0};
    for (std::uint32_t i = 0; i < CDROM_RAW_SECTOR_BYTES / 4; ++i) {
        for (int channel = 0; channel < 2; ++channel) {
            state = state * 1664525u + 1013904223u;
            const auto step = static_cast<std::int32_t>(state >> 16) - 32768;
            // Stays within about +-8000: no clipping.
            level[channel] += (step - level[channel]) / 64;
            store_le16(sector + i * 4 + channel * 2, static_cast<std::uint16_t>(level[channel]));
        }
    }
}

// The sector at disc address `address`, which lies in track t.
void fill_sector(const Options& options, std::size_t t, const TrackPlace& place, std::int32_t address,
                 std::uint8_t* sector) {
    const TrackShape& track = options.tracks[t];
    if (track.mode != TrackMode::audio) {
        fill_data_sector(sector, address, track.mode == TrackMode::mode1 ? 1 : 2);
    } else if (options.noise) {
        fill_noise_sector(sector, address);
    } else if (options.tone) {
        fill_tone_sector(sector, address - place.start, 220.0 * static_cast<double>(t + 2) / 2.0);
    } else {
        fill_pattern_sector(sector, address);
    }
}

bool write_wave_header(std::FILE* file, std::uint32_t data_bytes) {
    std::uint8_t header[kWaveHeaderBytes];
    fill_wave_header(header, 2, 44100, 16, data_bytes);
    return std::fwrite(header, sizeof header, 1, file) == 1;
}

// Whether disc sector `address` lies in a file, and the track t it lies in
// (t only moves forward): a pregap of silence lies in no file.
bool in_file(const std::vector<TrackPlace>& places, std::int32_t address, std::size_t& t) {
    while (t + 1 < places.size() && address >= places[t + 1].start) {
        ++t;
    }
    return address < places[t].end;
}

// How many of disc sectors [first, end) lie in a file: a file's length.
std::int64_t sectors_in_files(const std::vector<TrackPlace>& places, std::int32_t first, std::int32_t end) {
    std::int64_t sectors = 0;
    std::size_t t = 0;
    for (std::int32_t address = first; address < end; ++address) {
        sectors += in_file(places, address, t) ? 1 : 0;
    }
    return sectors;
}

// Encodes disc sectors [first, end) of the tracks into one FLAC or WavPack file.
bool write_encoded_file(const Options& options, const std::vector<TrackPlace>& places, const std::string& path,
                        std::int32_t first, std::int32_t end) {
    const std::int64_t sectors = sectors_in_files(places, first, end);
    LosslessEncoder encoder;
    bool written = open_encoder(options.codec, options.shape, path, sectors * (CDROM_RAW_SECTOR_BYTES / 4), encoder);
    std::uint8_t sector[CDROM_RAW_SECTOR_BYTES];
    std::size_t t = 0;
    for (std::int32_t address = first; address < end && written; ++address) {
        if (in_file(places, address, t)) {
            fill_sector(options, t, places[t], address, sector);
            written = encode_sector(encoder, sector);
        }
    }
    if (!close_encoder(encoder) || !written) {
        std::fprintf(stderr, "%s: could not be encoded\n", path.c_str());
        return false;
    }
    return true;
}

// Writes disc sectors [first, end) of the tracks into one file.
bool write_file(const Options& options, const std::vector<TrackPlace>& places, const std::string& path,
                std::int32_t first, std::int32_t end) {
    if (options.lossless) {
        return write_encoded_file(options, places, path, first, end);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const auto data_bytes = static_cast<std::uint32_t>(sectors_in_files(places, first, end) * CDROM_RAW_SECTOR_BYTES);
    bool written = !options.wav || write_wave_header(file, data_bytes);
    std::uint8_t sector[CDROM_RAW_SECTOR_BYTES];
    std::size_t t = 0;
    for (std::int32_t address = first; address < end && written; ++address) {
        if (in_file(places, address, t)) {
            fill_sector(options, t, places[t], address, sector);
            written = std::fwrite(sector, sizeof sector, 1, file) == 1;
        }
    }
    if (std::fclose(file) != 0 || !written) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

// One file of all sectors; or one a track, each beginning with the INDEX 00
// pregap of its track.
bool write_files(const Options& options, const std::vector<TrackPlace>& places) {
    if (!options.split) {
        return write_file(options, places, track_file(options, 0), 0, places.back().end);
    }
    for (std::size_t t = 0; t < places.size(); ++t) {
        const std::int32_t gap = options.gaps_after ? 0 : options.index0; // the INDEX 00 part a file begins with
        const std::int32_t first = t > 0 ? places[t].start - gap : 0;
        const std::int32_t end = t + 1 < places.size() ? places[t + 1].start - gap : places[t].end;
        if (!write_file(options, places, track_file(options, t), first, end)) {
            return false;
        }
    }
    return true;
}

std::string file_line(const Options& options, std::size_t t) {
    const bool audio_file = options.wav || options.lossless;
    return "FILE \"" + file_part(track_file(options, t)) + "\" " + (audio_file ? "WAVE" : "BINARY") + "\n";
}

std::string cue_sheet(const Options& options, const std::vector<TrackPlace>& places) {
    std::string text;
    std::int32_t file_start = 0; // disc address of the current file's first sector
    for (std::size_t t = 0; t < options.tracks.size(); ++t) {
        const TrackShape& track = options.tracks[t];
        // The track's INDEX 00 part in the file before its own.
        const bool gap_before_file = options.gaps_after && t > 0;
        if ((t == 0 || options.split) && !gap_before_file) {
            file_start = t == 0 ? 0 : places[t].start - options.index0;
            text += file_line(options, t);
        }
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
        // Inside a file, positions count only the sectors the file holds.
        const std::int32_t gaps_before = options.split ? 0 : static_cast<std::int32_t>(t) * options.pregap;
        std::int32_t in_file = places[t].start - file_start - gaps_before;
        if (t > 0 && options.pregap > 0) {
            text += "    PREGAP " + msf_text(options.pregap) + "\n";
        }
        if (t > 0 && options.index0 > 0) {
            text += "    INDEX 00 " + msf_text(in_file - options.index0) + "\n";
        }
        if (gap_before_file) {
            file_start = places[t].start;
            in_file = 0;
            text += file_line(options, t);
        }
        text += "    INDEX 01 " + msf_text(in_file) + "\n";
    }
    return text;
}

std::string toc_file(const Options& options, const std::vector<TrackPlace>& places) {
    bool data = false;
    for (const TrackShape& track : options.tracks) {
        data = data || track.mode != TrackMode::audio;
    }
    std::string text = data ? "CD_ROM\n" : "CD_DA\n";
    const std::string bin_name = file_part(track_file(options, 0));
    for (std::size_t t = 0; t < options.tracks.size(); ++t) {
        const TrackShape& track = options.tracks[t];
        text += "\n";
        if (track.mode == TrackMode::audio) {
            text += "TRACK AUDIO\n";
            text += track.copy_permitted ? "COPY\n" : "NO COPY\n";
            text += track.pre_emphasis ? "PRE_EMPHASIS\n" : "NO PRE_EMPHASIS\n";
            text += track.four_channels ? "FOUR_CHANNEL_AUDIO\n" : "TWO_CHANNEL_AUDIO\n";
        } else {
            text += track.mode == TrackMode::mode1 ? "TRACK MODE1_RAW\n" : "TRACK MODE2_RAW\n";
        }
        // Audio is raw little-endian in the BIN, which cdrdao reads as
        // big-endian unless told SWAP; data is raw sectors at a byte offset.
        if (track.mode == TrackMode::audio) {
            text +=
                "FILE \"" + bin_name + "\" SWAP " + msf_text(places[t].start) + " " + msf_text(track.sectors) + "\n";
        } else {
            text += "DATAFILE \"" + bin_name + "\" #" + std::to_string(std::int64_t{places[t].start} * 2352) + " " +
                    msf_text(track.sectors) + "\n";
        }
    }
    return text;
}

void put_be(std::string& bytes, std::uint64_t value, int width) {
    for (int b = width - 1; b >= 0; --b) {
        bytes += static_cast<char>(value >> (8 * b) & 0xFF);
    }
}

// What follows the sectors in a Nero image, all big-endian: the track list
// (ETN2: the track's offset and length in bytes, mode 7 for audio, its first
// sector), the end chunk, then "NER5" and the offset of the first chunk.
std::string nrg_footer(std::int32_t sectors) {
    const std::uint64_t data_bytes = static_cast<std::uint64_t>(sectors) * CDROM_RAW_SECTOR_BYTES;
    std::string footer = "ETN2";
    put_be(footer, 32, 4);
    put_be(footer, 0, 8);
    put_be(footer, data_bytes, 8);
    put_be(footer, 7, 4);
    put_be(footer, 0, 4);
    put_be(footer, 0, 8);
    footer += "END!";
    put_be(footer, 0, 4);
    footer += "NER5";
    put_be(footer, data_bytes, 8);
    return footer;
}

bool write_to(const std::string& path, const std::string& text, const char* mode) {
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

bool write_text(const std::string& path, const std::string& text) {
    return write_to(path, text, "w");
}

bool append_text(const std::string& path, const std::string& text) {
    return write_to(path, text, "ab");
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: korvex-make-disc [--toc] [--nrg] [--tone] [--noise] [--split] [--wav] [--flac] [--wavpack] "
            "[--bits N] [--rate N] [--channels N] [--no-length] [--hybrid] [--pregap N] [--index0 N] [--gaps-after] "
            "BASE audio:SECTORS[:dcp][:pre][:4ch]|mode1:SECTORS|mode2:SECTORS ...\n");
        return 2;
    }
    const std::vector<TrackPlace> places = lay_out(options);
    if (options.nrg) {
        const std::string path = options.base + ".nrg";
        return write_file(options, places, path, 0, places.back().end) &&
                       append_text(path, nrg_footer(places.back().end))
                   ? 0
                   : 1;
    }
    if (!write_files(options, places)) {
        return 1;
    }
    const bool written = options.toc ? write_text(options.base + ".toc", toc_file(options, places))
                                     : write_text(options.base + ".cue", cue_sheet(options, places));
    return written ? 0 : 1;
}
