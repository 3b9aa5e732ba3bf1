// Disc images read by our own code: a CUE sheet, a cdrdao TOC file, or a
// lone BIN, laid out as the spans of the disc they describe. Internal to
// platform/posix.
#pragma once

#include "platform/posix/image/sheet/sheet_text.h"
#include "platform/posix/model/open_drive.h"

#include <string>

// The sheet at `sheet_path` has been opened (and locked when `exclusive`) as
// drive.hold_fd; its files are named relative to its folder. On failure
// `refusal` says where in the sheet, and why.
APIRET open_cue_sheet(const std::string& sheet_path, bool exclusive, OpenDrive& drive, SheetRefusal& refusal);
APIRET open_toc_file(const std::string& toc_path, bool exclusive, OpenDrive& drive, SheetRefusal& refusal);

// A BIN with no sheet, open as drive.hold_fd: one audio track of all its sectors.
APIRET open_lone_bin(OpenDrive& drive, SheetRefusal& refusal);

// The sheet of the same name beside a BIN, or "" when there is none.
std::string sheet_beside(const std::string& bin_path);

// Reads the sheet's bytes from drive.hold_fd and decodes them.
bool read_sheet_text(const OpenDrive& drive, std::string& text, SheetRefusal& refusal);

// The folder of a path, with its final "/", for the names a sheet gives.
std::string folder_of(const std::string& path);
