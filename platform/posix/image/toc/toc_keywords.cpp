// cdrdao TOC files: each statement's keyword read by a function of its own
// into tracks of pieces.
#include "platform/posix/image/toc/toc_words.h"

#include "platform/posix/model/disc_codes.h"

const TocMode kTocModes[9] = {
    {"AUDIO", CDROM_RAW_SECTOR_BYTES, true, true, CookedForm::mode1},
    {"MODE0", CD_MODE2_DATA_BYTES, false, false, CookedForm::mode2_stored},
    {"MODE1", CD_MODE1_DATA_BYTES, false, false, CookedForm::mode1},
    {"MODE1_RAW", CDROM_RAW_SECTOR_BYTES, false, true, CookedForm::mode1},
    {"MODE2", CD_MODE2_DATA_BYTES, false, false, CookedForm::mode2_stored},
    {"MODE2_FORM1", CD_MODE1_DATA_BYTES, false, false, CookedForm::mode2_form1},
    {"MODE2_FORM2", CD_FORM2_DATA_BYTES, false, false, CookedForm::mode2_form2},
    {"MODE2_FORM_MIX", CD_MODE2_DATA_BYTES, false, false, CookedForm::mode2_form_mix},
    {"MODE2_RAW", CDROM_RAW_SECTOR_BYTES, false, true, CookedForm::mode1},
};

namespace {

bool sub_channel_mode(const std::string& word) {
    return word == "RW" || word == "RW_RAW";
}

// An optional #offset: the bytes of the file before its audio or data.
bool toc_offset(TocWords& in, TocPiece& piece, SheetRefusal& refusal) {
    if (!more(in) || peek(in).quoted || peek(in).text.size() < 2 || peek(in).text[0] != '#') {
        return true;
    }
    if (!toc_digits(peek(in).text.substr(1))) {
        return refuse(refusal, line_here(in), "bad offset \"" + peek(in).text + "\"");
    }
    piece.offset = std::stoll(peek(in).text.substr(1));
    ++in.at;
    return true;
}

// FILE | AUDIOFILE "name" [SWAP] [#offset] start [length], and
// DATAFILE "name" [#offset] [length], whose length counts bytes or blocks;
// a length of 0 or none is the rest of the file.
bool toc_file_piece(TocWords& in, TocTrack& track, bool audio, SheetRefusal& refusal) {
    TocPiece piece{PieceKind::file, nullptr, "", false, 0, 0, 0, line_here(in)};
    if (!string_word(in, piece.name, refusal)) {
        return false;
    }
    if (audio && more(in) && !peek(in).quoted && upper_case(peek(in).text) == "SWAP") {
        piece.swap = true;
        ++in.at;
    }
    if (!toc_offset(in, piece, refusal) || (audio && !amount(in, track, true, piece.start, refusal))) {
        return false;
    }
    if (next_is_amount(in) && !amount(in, track, audio, piece.length, refusal)) {
        return false;
    }
    piece.length = piece.length == 0 ? -1 : piece.length;
    track.pieces.push_back(piece);
    return true;
}

// FILE or AUDIOFILE: audio, in an audio track only.
bool toc_audio_file(TocWords& in, const std::string& keyword, TocTrack& track, SheetRefusal& refusal) {
    if (!track.mode.audio) {
        return refuse(refusal, line_here(in), keyword + " in a " + track.mode.name + " track, which holds data");
    }
    return toc_file_piece(in, track, true, refusal);
}

// ZERO [mode] [sub-channel mode] length, SILENCE length; as cdrdao counts
// them, SILENCE in samples, ZERO in bytes.
bool toc_zeros(TocWords& in, bool silence, TocTrack& track, SheetRefusal& refusal) {
    TocPiece piece{PieceKind::zeros, nullptr, "", false, 0, 0, 0, 0};
    for (int skipped = 0; skipped < 2 && more(in) && !peek(in).quoted && !next_is_amount(in); ++skipped) {
        const std::string word = upper_case(peek(in).text);
        bool mode = sub_channel_mode(word);
        for (const TocMode& known : kTocModes) {
            if (word == known.name) {
                mode = true;
                piece.zero_mode = &known;
            }
        }
        if (!mode) {
            break;
        }
        ++in.at;
    }
    piece.line = line_here(in);
    if (!amount(in, track, silence && track.mode.audio, piece.length, refusal)) {
        return false;
    }
    track.pieces.push_back(piece);
    return true;
}

// TRACK mode [sub-channel mode]
bool toc_track(TocWords& in, std::vector<TocTrack>& tracks, SheetRefusal& refusal) {
    const int line = line_here(in);
    if (tracks.size() == kMaxTracks) {
        return refuse(refusal, line, "more than 99 tracks");
    }
    const std::string mode = more(in) && !peek(in).quoted ? upper_case(peek(in).text) : "";
    for (const TocMode& known : kTocModes) {
        if (mode == known.name) {
            ++in.at;
            TocTrack track{line,
                           known,
                           known.block_bytes,
                           known.audio ? std::uint8_t{0} : TRACK_CONTROL_DATA,
                           -1,
                           false,
                           false,
                           {},
                           "",
                           {},
                           {}};
            const std::string sub = more(in) && !peek(in).quoted ? upper_case(peek(in).text) : "";
            if (sub_channel_mode(sub)) {
                track.file_block_bytes += CD_SUBCHANNEL_BYTES;
                ++in.at;
            }
            tracks.push_back(track);
            return true;
        }
    }
    return refuse(refusal, line, "unknown track mode \"" + (more(in) ? peek(in).text : std::string()) + "\"");
}

// NO COPY, NO PRE_EMPHASIS
bool toc_no(TocWords& in, TocTrack& track, SheetRefusal& refusal) {
    const std::string what = more(in) ? upper_case(peek(in).text) : "";
    if (what != "COPY" && what != "PRE_EMPHASIS") {
        return refuse(refusal, line_here(in), "NO must be followed by COPY or PRE_EMPHASIS");
    }
    ++in.at;
    track.control &=
        static_cast<std::uint8_t>(what == "COPY" ? ~TRACK_CONTROL_COPY_PERMITTED : ~TRACK_CONTROL_PRE_EMPHASIS);
    return true;
}

// COPY, PRE_EMPHASIS, FOUR_CHANNEL_AUDIO, TWO_CHANNEL_AUDIO: a control bit.
bool toc_flag(const std::string& keyword, TocTrack& track) {
    const std::uint8_t bit = keyword == "COPY"           ? TRACK_CONTROL_COPY_PERMITTED
                             : keyword == "PRE_EMPHASIS" ? TRACK_CONTROL_PRE_EMPHASIS
                                                         : TRACK_CONTROL_FOUR_CHANNEL;
    track.control = keyword == "TWO_CHANNEL_AUDIO" ? static_cast<std::uint8_t>(track.control & ~bit)
                                                   : static_cast<std::uint8_t>(track.control | bit);
    return true;
}

// PREGAP mm:ss:ff: silence before the track's data, its INDEX 01 after it.
bool toc_pregap(TocWords& in, TocTrack& track, SheetRefusal& refusal) {
    const int line = line_here(in);
    if (!track.pieces.empty() || track.start_bytes >= 0 || track.start_here) {
        return refuse(refusal, line, "PREGAP after the track's data or START");
    }
    std::int64_t bytes = 0;
    if (!msf_amount(in, track, bytes, refusal)) {
        return false;
    }
    track.pieces.push_back(TocPiece{PieceKind::zeros, nullptr, "", false, 0, 0, bytes, line});
    track.start_bytes = bytes;
    track.pregap_given = true;
    return true;
}

// START [mm:ss:ff]: INDEX 01 at that time, or where the track's data has
// come to so far, rounded up to a block.
bool toc_start(TocWords& in, TocTrack& track, SheetRefusal& refusal) {
    const int line = line_here(in);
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

// INDEX mm:ss:ff: an index mark that far after the track's START; one at
// the START itself is refused, as cdrdao refuses it.
bool toc_index(TocWords& in, TocTrack& track, SheetRefusal& refusal) {
    const int line = line_here(in);
    std::int64_t bytes = 0;
    if (!msf_amount(in, track, bytes, refusal)) {
        return false;
    }
    if (bytes == 0) {
        return refuse(refusal, line, "INDEX at the track's START");
    }
    track.indexes.push_back(TocIndex{bytes, line});
    return true;
}

// ISRC "CCOOOYYNNNNN": the track's code, of the form cdrdao takes (all
// zeros among them, which names none).
bool toc_isrc(TocWords& in, TocTrack& track, SheetRefusal& refusal) {
    const int line = line_here(in);
    std::string given;
    if (!string_word(in, given, refusal)) {
        return false;
    }
    if (!sheet_isrc_shaped(given)) {
        return refuse(refusal, line, "ISRC needs 12 characters: five capital letters or digits, then seven digits");
    }
    track.isrc = sheet_isrc(given);
    return true;
}

// CATALOG "ddddddddddddd": the disc's media catalog number, none where all
// its digits are zero.
bool toc_catalog(TocWords& in, std::string& catalog, SheetRefusal& refusal) {
    const int line = line_here(in);
    std::string given;
    if (!string_word(in, given, refusal)) {
        return false;
    }
    if (!catalog_shaped(given)) {
        return refuse(refusal, line, "CATALOG needs 13 digits");
    }
    catalog = sheet_catalog(given);
    return true;
}

// One statement inside a track.
bool toc_track_statement(TocWords& in, const std::string& keyword, TocTrack& track, SheetRefusal& refusal) {
    if (keyword == "NO") {
        return toc_no(in, track, refusal);
    }
    if (keyword == "COPY" || keyword == "PRE_EMPHASIS" || keyword == "FOUR_CHANNEL_AUDIO" ||
        keyword == "TWO_CHANNEL_AUDIO") {
        return toc_flag(keyword, track);
    }
    if (keyword == "ISRC") {
        return toc_isrc(in, track, refusal);
    }
    if (keyword == "CD_TEXT") {
        return toc_cd_text(in, track.text, refusal);
    }
    if (keyword == "FILE" || keyword == "AUDIOFILE") {
        return toc_audio_file(in, keyword, track, refusal);
    }
    if (keyword == "DATAFILE") {
        // Its bytes, as cdrdao takes them: in an audio track its samples.
        return toc_file_piece(in, track, false, refusal);
    }
    if (keyword == "SILENCE" || keyword == "ZERO") {
        return toc_zeros(in, keyword == "SILENCE", track, refusal);
    }
    if (keyword == "PREGAP") {
        return toc_pregap(in, track, refusal);
    }
    if (keyword == "START") {
        return toc_start(in, track, refusal);
    }
    if (keyword == "INDEX") {
        return toc_index(in, track, refusal);
    }
    if (keyword == "FIFO") {
        return refuse(refusal, line_here(in), "FIFO: korvex reads files only");
    }
    return refuse(refusal, line_here(in), "unknown keyword \"" + keyword + "\"");
}

// One statement before the first track: the disc's type, catalog and text.
bool toc_disc_statement(TocWords& in, const std::string& keyword, int line, std::string& catalog,
                        std::string (&disc_text)[CD_TEXT_FIELDS], SheetRefusal& refusal) {
    if (keyword == "CD_DA" || keyword == "CD_ROM" || keyword == "CD_ROM_XA" || keyword == "CD_I") {
        return true;
    }
    if (keyword == "CATALOG") {
        return toc_catalog(in, catalog, refusal);
    }
    if (keyword == "CD_TEXT") {
        return toc_cd_text(in, disc_text, refusal);
    }
    return refuse(refusal, line, keyword + " before any TRACK");
}

} // namespace

bool parse_toc(const std::string& text, std::vector<TocTrack>& tracks, std::string& catalog,
               std::string (&disc_text)[CD_TEXT_FIELDS], SheetRefusal& refusal) {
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
        const bool read = keyword == "TRACK" ? toc_track(in, tracks, refusal)
                          : tracks.empty()   ? toc_disc_statement(in, keyword, line, catalog, disc_text, refusal)
                                             : toc_track_statement(in, keyword, tracks.back(), refusal);
        if (!read) {
            return false;
        }
    }
    return !tracks.empty() || refuse(refusal, 0, "names no TRACK");
}
