// cdrdao TOC files: read statement by statement into tracks of pieces
// (files, silence, zeros), then laid out as the disc they describe.
#include "platform/posix/image/image_sheets.h"

#include "platform/posix/image/image_source.h"
#include "platform/posix/image/image_spans.h"

namespace {

constexpr std::int64_t kSectorBytes = CDROM_RAW_SECTOR_BYTES;
constexpr std::int64_t kSampleBytes = 4;
constexpr std::int32_t kSubChannelBytes = 96;

struct TocMode {
    const char* name;
    std::int32_t block_bytes; // in the file, without sub-channel data
    bool audio;
    bool raw; // readable as 2352-byte sectors
};

const TocMode kModes[] = {
    {"AUDIO", 2352, true, true},         {"MODE0", 2336, false, false},          {"MODE1", 2048, false, false},
    {"MODE1_RAW", 2352, false, true},    {"MODE2", 2336, false, false},          {"MODE2_FORM1", 2048, false, false},
    {"MODE2_FORM2", 2324, false, false}, {"MODE2_FORM_MIX", 2336, false, false}, {"MODE2_RAW", 2352, false, true},
};

enum class PieceKind { file, zeros };

// A part of a track's data, in the order the track is made of them.
struct TocPiece {
    PieceKind kind;
    std::string name;
    bool swap;
    std::int64_t offset; // #offset: bytes of the file before its audio or data
    std::int64_t start;  // bytes into the audio or data
    std::int64_t length; // bytes; -1 for the rest of the file
    int line;
};

struct TocTrack {
    int line;
    TocMode mode;
    std::int32_t file_block_bytes; // a block in the file, sub-channel data included
    std::uint8_t control;
    std::int64_t start_bytes; // where INDEX 01 lies in the track; -1 without START
    bool start_here;          // START with no time: the track's length so far
    bool pregap_given;
    std::vector<TocPiece> pieces;
};

struct TocWords {
    const std::vector<SheetWord>& words;
    std::size_t at;
};

bool refuse(SheetRefusal& refusal, int line, const std::string& reason) {
    refusal = SheetRefusal{line, reason};
    return false;
}

bool more(const TocWords& in) {
    return in.at < in.words.size();
}

const SheetWord& peek(const TocWords& in) {
    return in.words[in.at];
}

int line_here(const TocWords& in) {
    return more(in) ? in.words[in.at].line : (in.words.empty() ? 0 : in.words.back().line);
}

// Counts in a sheet stay far below what the arithmetic on them can hold.
bool digits(const std::string& text) {
    return decimal_digits(text, 12);
}

bool is_msf(const std::string& text) {
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    return second != std::string::npos && digits(text.substr(0, first)) &&
           digits(text.substr(first + 1, second - first - 1)) && digits(text.substr(second + 1)) &&
           text.substr(first + 1, second - first - 1).size() <= 2 && text.substr(second + 1).size() <= 2;
}

// Whether the next word is a length or position: a number or mm:ss:ff.
bool next_is_amount(const TocWords& in) {
    return more(in) && !peek(in).quoted && (digits(peek(in).text) || is_msf(peek(in).text));
}

// A length or position in bytes: a number counts samples in an audio track
// and bytes in a data track; mm:ss:ff counts blocks.
bool amount(TocWords& in, const TocTrack& track, std::int64_t& bytes, SheetRefusal& refusal) {
    const int line = line_here(in);
    if (!next_is_amount(in)) {
        return refuse(refusal, line, "a length or position is missing");
    }
    const std::string text = peek(in).text;
    ++in.at;
    // Twelve digits at most: the products below stay far inside 64 bits.
    if (digits(text)) {
        bytes = std::stoll(text) * (track.mode.audio ? kSampleBytes : 1);
    } else {
        const std::size_t first = text.find(':');
        const std::size_t second = text.find(':', first + 1);
        const long seconds = std::stol(text.substr(first + 1, second - first - 1));
        const long frames = std::stol(text.substr(second + 1));
        if (seconds >= 60 || frames >= 75) {
            return refuse(refusal, line, "bad time \"" + text + "\": mm:ss:ff with ss below 60 and ff below 75");
        }
        const std::int64_t minutes = std::stoll(text.substr(0, first));
        if (minutes > CD_LONGEST_DISC_SECTORS / CD_SECTORS_PER_MINUTE) {
            return refuse(refusal, line, "\"" + text + "\" is longer than a disc can be");
        }
        bytes = (minutes * CD_SECTORS_PER_MINUTE + seconds * CD_SECTORS_PER_SECOND + frames) * track.file_block_bytes;
    }
    // No length or position within a disc's track goes past the longest disc.
    if (bytes > std::int64_t{CD_LONGEST_DISC_SECTORS} * track.file_block_bytes) {
        return refuse(refusal, line, "\"" + text + "\" is longer than a disc can be");
    }
    return true;
}

// A time in blocks of the track, for START, PREGAP and INDEX.
bool msf_amount(TocWords& in, const TocTrack& track, std::int64_t& bytes, SheetRefusal& refusal) {
    if (!more(in) || !is_msf(peek(in).text)) {
        return refuse(refusal, line_here(in), "a time mm:ss:ff is missing");
    }
    return amount(in, track, bytes, refusal);
}

bool string_word(TocWords& in, std::string& text, SheetRefusal& refusal) {
    if (!more(in) || !peek(in).quoted) {
        return refuse(refusal, line_here(in), "a quoted name is missing");
    }
    text = peek(in).text;
    ++in.at;
    return true;
}

// CD_TEXT { ... }: read over, whatever it holds, to its closing brace.
bool skip_block(TocWords& in, SheetRefusal& refusal) {
    const int line = line_here(in);
    if (!more(in) || peek(in).text != "{" || peek(in).quoted) {
        return refuse(refusal, line, "CD_TEXT without its {");
    }
    int depth = 0;
    do {
        if (!peek(in).quoted) {
            depth += peek(in).text == "{" ? 1 : (peek(in).text == "}" ? -1 : 0);
        }
        ++in.at;
    } while (more(in) && depth > 0);
    return depth == 0 || refuse(refusal, line, "CD_TEXT block that is not closed");
}

// An optional #offset: the bytes of the file before its audio or data.
bool toc_offset(TocWords& in, TocPiece& piece, SheetRefusal& refusal) {
    if (!more(in) || peek(in).quoted || peek(in).text.size() < 2 || peek(in).text[0] != '#') {
        return true;
    }
    if (!digits(peek(in).text.substr(1))) {
        return refuse(refusal, line_here(in), "bad offset \"" + peek(in).text + "\"");
    }
    piece.offset = std::stoll(peek(in).text.substr(1));
    ++in.at;
    return true;
}

// FILE | AUDIOFILE "name" [SWAP] [#offset] start [length], and
// DATAFILE "name" [#offset] [length]; a length of 0 or none is the rest of
// the file.
bool toc_file_piece(TocWords& in, TocTrack& track, bool audio, SheetRefusal& refusal) {
    TocPiece piece{PieceKind::file, "", false, 0, 0, 0, line_here(in)};
    if (!string_word(in, piece.name, refusal)) {
        return false;
    }
    if (audio && more(in) && !peek(in).quoted && upper_case(peek(in).text) == "SWAP") {
        piece.swap = true;
        ++in.at;
    }
    if (!toc_offset(in, piece, refusal) || (audio && !amount(in, track, piece.start, refusal))) {
        return false;
    }
    if (next_is_amount(in) && !amount(in, track, piece.length, refusal)) {
        return false;
    }
    piece.length = piece.length == 0 ? -1 : piece.length;
    track.pieces.push_back(piece);
    return true;
}

// ZERO [mode] [sub-channel mode] length, SILENCE length
bool toc_zeros(TocWords& in, TocTrack& track, SheetRefusal& refusal) {
    for (int skipped = 0; skipped < 2 && more(in) && !peek(in).quoted && !next_is_amount(in); ++skipped) {
        const std::string word = upper_case(peek(in).text);
        bool mode = word == "RW" || word == "RW_RAW";
        for (const TocMode& known : kModes) {
            mode = mode || word == known.name;
        }
        if (!mode) {
            break;
        }
        ++in.at;
    }
    TocPiece piece{PieceKind::zeros, "", false, 0, 0, 0, line_here(in)};
    if (!amount(in, track, piece.length, refusal)) {
        return false;
    }
    track.pieces.push_back(piece);
    return true;
}

bool toc_track(TocWords& in, std::vector<TocTrack>& tracks, SheetRefusal& refusal) {
    const int line = line_here(in);
    if (tracks.size() == kMaxTracks) {
        return refuse(refusal, line, "more than 99 tracks");
    }
    const std::string mode = more(in) && !peek(in).quoted ? upper_case(peek(in).text) : "";
    for (const TocMode& known : kModes) {
        if (mode == known.name) {
            ++in.at;
            TocTrack track{
                line,  known, known.block_bytes, known.audio ? std::uint8_t{0} : TRACK_CONTROL_DATA, -1, false,
                false, {}};
            const std::string sub = more(in) && !peek(in).quoted ? upper_case(peek(in).text) : "";
            if (sub == "RW" || sub == "RW_RAW") {
                track.file_block_bytes += kSubChannelBytes;
                ++in.at;
            }
            tracks.push_back(track);
            return true;
        }
    }
    return refuse(refusal, line, "unknown track mode \"" + (more(in) ? peek(in).text : std::string()) + "\"");
}

// One statement inside a track.
bool toc_track_statement(TocWords& in, const std::string& keyword, TocTrack& track, SheetRefusal& refusal) {
    const int line = line_here(in);
    std::int64_t bytes = 0;
    if (keyword == "NO") {
        const std::string what = more(in) ? upper_case(peek(in).text) : "";
        if (what != "COPY" && what != "PRE_EMPHASIS") {
            return refuse(refusal, line, "NO must be followed by COPY or PRE_EMPHASIS");
        }
        ++in.at;
        track.control &=
            static_cast<std::uint8_t>(what == "COPY" ? ~TRACK_CONTROL_COPY_PERMITTED : ~TRACK_CONTROL_PRE_EMPHASIS);
        return true;
    }
    if (keyword == "COPY" || keyword == "PRE_EMPHASIS" || keyword == "FOUR_CHANNEL_AUDIO" ||
        keyword == "TWO_CHANNEL_AUDIO") {
        const std::uint8_t bit = keyword == "COPY"           ? TRACK_CONTROL_COPY_PERMITTED
                                 : keyword == "PRE_EMPHASIS" ? TRACK_CONTROL_PRE_EMPHASIS
                                                             : TRACK_CONTROL_FOUR_CHANNEL;
        track.control = keyword == "TWO_CHANNEL_AUDIO" ? static_cast<std::uint8_t>(track.control & ~bit)
                                                       : static_cast<std::uint8_t>(track.control | bit);
        return true;
    }
    if (keyword == "ISRC") {
        std::string code;
        return string_word(in, code, refusal);
    }
    if (keyword == "CD_TEXT") {
        return skip_block(in, refusal);
    }
    if (keyword == "FILE" || keyword == "AUDIOFILE") {
        return track.mode.audio
                   ? toc_file_piece(in, track, true, refusal)
                   : refuse(refusal, line, keyword + " in a " + track.mode.name + " track, which holds data");
    }
    if (keyword == "DATAFILE") {
        return !track.mode.audio
                   ? toc_file_piece(in, track, false, refusal)
                   : refuse(refusal, line, keyword + " in an " + track.mode.name + " track, which holds audio");
    }
    if (keyword == "SILENCE" || keyword == "ZERO") {
        return toc_zeros(in, track, refusal);
    }
    if (keyword == "PREGAP") {
        if (!track.pieces.empty() || track.start_bytes >= 0 || track.start_here) {
            return refuse(refusal, line, "PREGAP after the track's data or START");
        }
        if (!msf_amount(in, track, bytes, refusal)) {
            return false;
        }
        track.pieces.push_back(TocPiece{PieceKind::zeros, "", false, 0, 0, bytes, line});
        track.start_bytes = bytes;
        track.pregap_given = true;
        return true;
    }
    if (keyword == "START") {
        if (track.start_bytes >= 0 || track.start_here) {
            return refuse(refusal, line, track.pregap_given ? "START after PREGAP" : "a second START");
        }
        if (more(in) && is_msf(peek(in).text)) {
            return msf_amount(in, track, track.start_bytes, refusal);
        }
        std::int64_t so_far = 0;
        for (const TocPiece& piece : track.pieces) {
            if (piece.length < 0) {
                return refuse(refusal, line, "START after a FILE of no given length");
            }
            so_far += piece.length;
        }
        track.start_bytes = (so_far + track.file_block_bytes - 1) / track.file_block_bytes * track.file_block_bytes;
        return true;
    }
    if (keyword == "INDEX") {
        return msf_amount(in, track, bytes, refusal); // splits nothing
    }
    if (keyword == "FIFO") {
        return refuse(refusal, line, "FIFO: korvex reads files only");
    }
    return refuse(refusal, line, "unknown keyword \"" + keyword + "\"");
}

bool parse_toc(const std::string& text, std::vector<TocTrack>& tracks, SheetRefusal& refusal) {
    std::vector<SheetWord> words;
    if (!split_toc_words(text, words, refusal)) {
        return false;
    }
    TocWords in{words, 0};
    while (more(in)) {
        const int line = line_here(in);
        if (peek(in).quoted) {
            return refuse(refusal, line, "a string \"" + peek(in).text + "\" where a keyword belongs");
        }
        const std::string keyword = upper_case(peek(in).text);
        ++in.at;
        bool read = true;
        if (keyword == "TRACK") {
            read = toc_track(in, tracks, refusal);
        } else if (tracks.empty() &&
                   (keyword == "CD_DA" || keyword == "CD_ROM" || keyword == "CD_ROM_XA" || keyword == "CD_I")) {
            read = true;
        } else if (tracks.empty() && keyword == "CATALOG") {
            std::string catalog;
            read = string_word(in, catalog, refusal);
        } else if (tracks.empty() && keyword == "CD_TEXT") {
            read = skip_block(in, refusal);
        } else if (tracks.empty()) {
            read = refuse(refusal, line, keyword + " before any TRACK");
        } else {
            read = toc_track_statement(in, keyword, tracks.back(), refusal);
        }
        if (!read) {
            return false;
        }
    }
    return !tracks.empty() || refuse(refusal, 0, "names no TRACK");
}

// cdrdao's own rule: a name ending in ".wav" is a WAVE file, any other name
// raw data, for audio big-endian.
bool wave_name(const std::string& name) {
    return name.size() >= 4 && upper_case(name.substr(name.size() - 4)) == ".WAV";
}

APIRET refuse_piece(SheetRefusal& refusal, int line, APIRET status, const std::string& reason) {
    refuse(refusal, line, reason);
    return status;
}

// Lays one piece of a track; `track_bytes` counts the track's bytes so far.
// A cooked data track's pieces are only counted: the track is laid whole.
APIRET lay_piece(const TocTrack& track, const TocPiece& piece, const std::string& folder, bool exclusive,
                 OpenDrive& drive, std::int64_t& track_bytes, SheetRefusal& refusal) {
    if (piece.kind == PieceKind::zeros) {
        if (track.mode.raw) {
            lay_bytes(drive.spans, SpanKind::silence, disc_bytes_in_file(piece.length, track.file_block_bytes));
        }
        track_bytes += piece.length;
        return NO_ERROR;
    }
    if (piece.name == "-") {
        return refuse_piece(refusal, piece.line, ERROR_INVALID_DRIVE,
                            "FILE \"-\": korvex reads files, not standard input");
    }
    // 1. The file, as cdrdao takes it: a WAVE file by its name, else raw.
    int fd = -1;
    ImageSource source{};
    std::string why;
    APIRET status = open_image_file(piece.name[0] == '/' ? piece.name : folder + piece.name, exclusive, drive, fd, why);
    if (status == NO_ERROR) {
        status = examine_image_file(fd, source, why);
    }
    const bool wave = track.mode.audio && wave_name(piece.name);
    if (status == NO_ERROR && wave && (source.content != AudioContent::wave || piece.offset != 0)) {
        status = ERROR_BAD_FORMAT;
        why = piece.offset != 0 ? "is a WAVE file read from an #offset" : "is no WAVE file";
    }
    if (status != NO_ERROR) {
        return refuse_piece(refusal, piece.line, status, file_refusal(piece.name, why, "the TOC file"));
    }
    if (!wave) {
        source = ImageSource{fd, AudioContent::raw, track.mode.audio, 0, image_file_bytes(fd), -1};
    }
    // 2. The part of it the piece takes.
    const std::int64_t first = source.data_offset + piece.offset + piece.start;
    const std::int64_t left = source.data_offset + source.data_bytes - first;
    std::int64_t length = piece.length < 0 ? left : piece.length;
    if (track.mode.audio) {
        length -= length % kSampleBytes;
    }
    if (left < 0 || length > left) {
        return refuse_piece(refusal, piece.line, ERROR_INVALID_DRIVE,
                            "\"" + piece.name + "\" holds less than the TOC file takes from it");
    }
    if (track.mode.raw) {
        if (track_bytes % track.file_block_bytes != 0 && track.file_block_bytes != kSectorBytes) {
            return refuse_piece(refusal, piece.line, ERROR_INVALID_DRIVE,
                                "data with sub-channel that does not start on a block");
        }
        lay_file_bytes(drive.spans, fd, first, disc_bytes_in_file(length, track.file_block_bytes),
                       track.mode.audio && (source.big_endian != piece.swap), track.file_block_bytes);
    }
    track_bytes += length;
    return NO_ERROR;
}

APIRET lay_out_toc(const std::vector<TocTrack>& tracks, const std::string& folder, bool exclusive, OpenDrive& drive,
                   SheetRefusal& refusal) {
    DiscLayout layout{};
    layout.first_track = 1;
    layout.last_track = static_cast<std::uint8_t>(tracks.size());
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const TocTrack& track = tracks[t];
        const std::int64_t begin = spans_end(drive.spans) / kSectorBytes;
        std::int64_t track_bytes = 0;
        for (const TocPiece& piece : track.pieces) {
            const APIRET status = lay_piece(track, piece, folder, exclusive, drive, track_bytes, refusal);
            if (status != NO_ERROR) {
                return status;
            }
            // Checked after every piece, so that the counts, each within a
            // disc, cannot add up past what the arithmetic holds.
            const std::int64_t blocks = (track_bytes + track.file_block_bytes - 1) / track.file_block_bytes;
            if (begin + blocks > CD_LONGEST_DISC_SECTORS) {
                refuse(refusal, piece.line, "the disc grows longer than a disc can be");
                return ERROR_INVALID_DRIVE;
            }
        }
        if (track_bytes == 0) {
            refuse(refusal, track.line, "TRACK with no data");
            return ERROR_INVALID_DRIVE;
        }
        // The last part block is padded with zeros, for audio; data is whole blocks.
        if (!track.mode.audio && track_bytes % track.file_block_bytes != 0) {
            refuse(refusal, track.line, "a data track that is no whole number of blocks");
            return ERROR_INVALID_DRIVE;
        }
        const std::int64_t blocks = (track_bytes + track.file_block_bytes - 1) / track.file_block_bytes;
        if (track.mode.raw) {
            pad_to_sector(drive.spans);
        } else {
            lay_bytes(drive.spans, SpanKind::cooked, blocks * kSectorBytes);
        }
        const std::int64_t pregap = track.start_bytes < 0 ? 0 : track.start_bytes / track.file_block_bytes;
        if (pregap >= blocks) {
            refuse(refusal, track.line, "START at or after the end of its track");
            return ERROR_INVALID_DRIVE;
        }
        layout.tracks[t + 1] = TrackLayout{static_cast<std::int32_t>(begin + pregap), track.control, 1};
        if (spans_end(drive.spans) / kSectorBytes > CD_LONGEST_DISC_SECTORS) {
            refuse(refusal, track.line, "the disc grows longer than a disc can be");
            return ERROR_INVALID_DRIVE;
        }
    }
    layout.lead_out = static_cast<std::int32_t>(spans_end(drive.spans) / kSectorBytes);
    layout.sessions = 1;
    layout.session_lead_out[1] = layout.lead_out;
    return settle_disc_layout(layout, drive, refusal.reason) ? NO_ERROR : ERROR_INVALID_DRIVE;
}

} // namespace

APIRET open_toc_file(const std::string& toc_path, bool exclusive, OpenDrive& drive, SheetRefusal& refusal) {
    std::string text;
    std::vector<TocTrack> tracks;
    if (!read_sheet_text(drive, text, refusal) || !parse_toc(text, tracks, refusal)) {
        return ERROR_INVALID_DRIVE;
    }
    return lay_out_toc(tracks, folder_of(toc_path), exclusive, drive, refusal);
}
