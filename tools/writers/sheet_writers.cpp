#include "tools/writers/sheet_writers.h"

#include "platform/disc_arithmetic.h"

#include <cstdio>

namespace {

std::string msf_text(std::int32_t sectors) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", sectors / CD_SECTORS_PER_MINUTE,
                  sectors / CD_SECTORS_PER_SECOND % 60, sectors % CD_SECTORS_PER_SECOND);
    return text;
}

std::string file_line(const Options& options, std::size_t t) {
    const bool audio_file = options.wav || options.lossless;
    return "FILE \"" + file_part(track_file(options, t)) + "\" " + (audio_file ? "WAVE" : "BINARY") + "\n";
}

} // namespace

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
            text += "DATAFILE \"" + bin_name + "\" #" +
                    std::to_string(std::int64_t{places[t].start} * CDROM_RAW_SECTOR_BYTES) + " " +
                    msf_text(track.sectors) + "\n";
        }
    }
    return text;
}
