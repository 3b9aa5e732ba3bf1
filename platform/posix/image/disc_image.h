// The disc image room: a CUE sheet, a cdrdao TOC file, a Nero, CloneCD or
// CHD image or a lone BIN opened as the disc it describes, and its raw
// sectors read back, cooked data sectors built raw.
// Its top tells the format by the name, opens a lone BIN and reads the spans
// back; below it, a folder a format reader (cue/, toc/, clonecd/, nrg/,
// chd/), none reaching another's, standing on sheet/ (what the three sheet
// formats share) and common/ (the spans, the image's files, raw sectors, and
// the room's record behind drive.image).
// Keeps to itself: the sheet text, the CUE, TOC and CloneCD grammars, the
// Nero chunks, the CHD hunks and codecs, the image's files and what they
// hold, the spans the disc is laid out as.
#pragma once

#include "platform/posix/model/open_drive.h"

#include <string>

// Whether the file the name leads to (through any link) may be a disc image
// korvex opens: false for a name other than .cue, .toc, .ccd, .nrg, .chd
// or .bin.
bool names_disc_image(const char* name);

// Opens the image file `name` into `drive`: its sheet (or the file itself)
// as drive.hold_fd, locked when `exclusive`, and every file it names. On a
// refusal `failure_reason` says which sheet, line and why, for the line
// after the open's message.
APIRET open_disc_image(const char* name, bool exclusive, OpenDrive& drive, std::string& failure_reason);

// Raw sectors [start, start + count) of an image; every sector is inside the
// disc. Sets `delivered` to the bytes written, also on failure.
APIRET read_image_sectors(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* buffer,
                          std::uint32_t& delivered);

// The SectorPosition of each of the sectors [start, start + count), just
// read, into `positions`: the Q a disc pressed from the image would carry,
// from its layout and markup.
APIRET image_positions(OpenDrive& drive, std::int32_t start, std::uint32_t count, std::uint8_t* positions);

// The SectorPosition of the last sector of the image's last read, with
// positions or without; ERROR_BAD_COMMAND before any read.
APIRET image_position(OpenDrive& drive, std::uint8_t* answer);

void close_image_files(OpenDrive& drive);

// Whether `name`, through any link, is the sheet or one of the files of the
// image open in `drive`.
bool names_image_file(const OpenDrive& drive, const char* name);
