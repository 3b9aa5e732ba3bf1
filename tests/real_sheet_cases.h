// The CUE sheets and cdrdao TOC files that other programs and projects
// wrote, and what korvex must make of each: the files the test lays beside
// it, where the listing's numbers come from, and the disc those files make.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How a file holds its audio, as its sheet's FILE type (or its name) says.
enum class FileForm { wave, aiff, flac, wavpack, binary, motorola };

// A file the sheet names: where the test puts it (relative to the sheet),
// its form and its length in mm:ss:ff; `prefix` bytes of something else
// come before its first sector, as a TOC's #offset skips them.
struct SheetFile {
    std::string path;
    FileForm form;
    std::string length;
    std::size_t prefix = 0;
};

enum class PieceKind { file, silence, mode1_zeros };

// A stretch of the disc, in order from sector 0: part of file `file`
// (from `from`, `length` long, or to its end where `length` is ""), silence
// in no file, or mode 1 sectors of zero data (a TOC's ZERO in a MODE1 track).
struct DiscPiece {
    PieceKind kind;
    std::size_t file;
    std::string from;
    std::string length;
};

// Where the expected listing comes from.
enum class Reference {
    cdrdao,  // cdrdao show-toc of the same sheet and files
    rows,    // the rows written in the case, where cdrdao cannot read the sheet
    refused, // korvex refuses the sheet with the case's reason
};

struct SheetCase {
    std::string sheet; // its name in the folder
    std::vector<SheetFile> files;
    Reference reference;
    // Rows as "NN TYPE COPY START SECTORS", or the reason after "sheet:".
    std::vector<std::string> rows = {};
    std::string reason = "";
    // The numbers korvex lists for cdrdao's tracks 1, 2, ...; empty for 1, 2, ...
    std::vector<int> numbers = {};
    // The disc; empty for each file whole, once, in the order given.
    std::vector<DiscPiece> pieces = {};
    // Whether cuetools' cueprint reads the sheet: then its count of tracks
    // is checked too.
    bool cueprint = true;
    // The copies' bytes from cdrdao show-data rather than from the pieces.
    bool show_data = false;
    // Where the reference is rows: the sheet's pauses and index marks, each
    // "NN II SECTOR" (track, index 00 or 02 on, disc sector), counted by hand.
    std::vector<std::string> marks = {};
    // Where the reference is rows and the sheet is one file from sector 0
    // with no PREGAP or POSTGAP: each mark at its INDEX time, read from the
    // sheet's own lines.
    bool marks_at_times = false;
    // Where the disc cannot be copied whole and read back (it has no audio
    // track): the line a refuses it with.
    std::string no_round_trip = "";
};

// Pieces for the cases: a whole file, part of one, silence.
inline DiscPiece whole(std::size_t file) {
    return {PieceKind::file, file, "00:00:00", ""};
}
inline DiscPiece part(std::size_t file, const std::string& from, const std::string& length) {
    return {PieceKind::file, file, from, length};
}
inline DiscPiece silence(const std::string& length) {
    return {PieceKind::silence, 0, "", length};
}

// Files first to last, each whole, after the pieces given.
inline std::vector<DiscPiece> then_files(std::vector<DiscPiece> pieces, std::size_t first, std::size_t last) {
    for (std::size_t f = first; f <= last; ++f) {
        pieces.push_back(whole(f));
    }
    return pieces;
}

// Every case, and the parts they are kept in.
std::vector<SheetCase> real_sheet_cases();
std::vector<SheetCase> library_and_ripper_sheets(); // 01 to 25
std::vector<SheetCase> player_and_parser_sheets();  // 26 to 56
std::vector<SheetCase> cdrdao_toc_files();          // T1 to T9
