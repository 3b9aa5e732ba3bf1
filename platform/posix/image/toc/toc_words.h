// The words of a TOC file read one after another: keywords, names, and the
// lengths and positions of a track's pieces. Internal to the toc/ folder.
#pragma once

#include "platform/posix/image/toc/toc_file.h"

struct TocWords {
    const std::vector<SheetWord>& words;
    std::size_t at;
};

// Whether words are left; the next one; the line it stands on (the last
// line at the end).
bool more(const TocWords& in);
const SheetWord& peek(const TocWords& in);
int line_here(const TocWords& in);

// Whether the next word is a length or position: a number or mm:ss:ff.
bool next_is_amount(const TocWords& in);

// Whether the word is mm:ss:ff in digits, ss and ff of at most two.
bool is_msf(const std::string& text);

// Whether the word is a count as a TOC file writes one.
bool toc_digits(const std::string& text);

// A length or position in bytes: a number counts samples where `samples`
// (FILE, AUDIOFILE and SILENCE in an audio track), else bytes; mm:ss:ff
// counts blocks. None is longer than the longest disc.
bool amount(TocWords& in, const TocTrack& track, bool samples, std::int64_t& bytes, SheetRefusal& refusal);

// A time in blocks of the track, for START, PREGAP and INDEX.
bool msf_amount(TocWords& in, const TocTrack& track, std::int64_t& bytes, SheetRefusal& refusal);

// A quoted word, as a name or a code; one with an odd escape is refused.
bool string_word(TocWords& in, std::string& text, SheetRefusal& refusal);

// CD_TEXT { ... }: read over, whatever it holds, to its closing brace.
bool skip_block(TocWords& in, SheetRefusal& refusal);

// CD_TEXT { ... }: read to its closing brace as skip_block reads it, taking
// block 0's TITLE, PERFORMER, SONGWRITER, COMPOSER, ARRANGER and MESSAGE
// (ISO-8859-1) into `text` as UTF-8, by CD_TEXT_* field.
bool toc_cd_text(TocWords& in, std::string (&text)[CD_TEXT_FIELDS], SheetRefusal& refusal);
