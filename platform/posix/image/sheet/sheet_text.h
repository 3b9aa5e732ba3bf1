// What the three sheet formats (CUE, cdrdao TOC, CloneCD) share: a sheet's
// bytes read and its text decoded, split into lines or words; a refusal with
// its line; the files a sheet names found. Internal to the image room.
#pragma once

#include "platform/posix/model/open_drive.h"

#include <string>
#include <vector>

struct SheetWord {
    std::string text; // a quoted word without its quotes
    bool quoted;
    int line; // from 1
    // In a TOC string, the first backslash before one or two digits only,
    // with them; "" for none.
    std::string odd_escape;
};

struct SheetLine {
    int number; // from 1
    std::vector<SheetWord> words;
};

// A refusal of a sheet: the line it is about (0 for the sheet as a whole) and why.
struct SheetRefusal {
    int line;
    std::string reason;
};

// Sets the refusal and gives false, for a reader's early return.
bool refuse(SheetRefusal& refusal, int line, const std::string& reason);

// The sheet's bytes as text: a UTF-8 byte-order mark is dropped, UTF-16 with
// its byte-order mark becomes UTF-8; other bytes stay as written. A NUL byte
// is refused.
bool decode_sheet_text(const std::string& bytes, std::string& text, SheetRefusal& refusal);

// The lines of a CUE sheet (ending in LF, CR LF or CR), split into words at
// blanks; a word in double quotes may hold blanks. Blank lines are dropped.
void split_cue_lines(const std::string& text, std::vector<SheetLine>& lines);

// The words of a cdrdao TOC file, whose statements run across lines: `//`
// comments dropped, strings with their escapes decoded, and "{" and "}" as
// words of their own.
bool split_toc_words(const std::string& text, std::vector<SheetWord>& words, SheetRefusal& refusal);

// Whether the word is a plain decimal number of at most `most` digits.
bool decimal_digits(const std::string& word, std::size_t most);

// The word in upper case, for keywords, which are not case sensitive.
std::string upper_case(const std::string& word);

// A string of ISO-8859-1 (a TOC file's CD-TEXT) in UTF-8.
std::string latin1_as_utf8(const std::string& text);

// A CUE sheet's text in UTF-8: as written where it is valid UTF-8, else
// taken as ISO-8859-1, the one encoding every byte is a character of.
std::string sheet_text_as_utf8(const std::string& text);

// Keeps of drive.markup's index marks, laid out from a sheet, those a disc
// can hold: a pause that begins before its track's start, and marks after
// it, each after the one before, inside the track. The layout is settled.
void settle_sheet_marks(OpenDrive& drive);

// Reads the sheet's bytes from drive.hold_fd and decodes them.
bool read_sheet_text(const OpenDrive& drive, std::string& text, SheetRefusal& refusal);

// The folder of a path, with its final "/", for the names a sheet gives.
std::string folder_of(const std::string& path);

// The path of the file a sheet in `folder` names `name`, as found; the name
// as written where nothing is found.
std::string find_sheet_file(const std::string& folder, const std::string& name);
