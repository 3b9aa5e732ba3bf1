// The forms of the codes a disc tells of itself, checked where a room reads
// them: a drive's and a Nero image's as the disc holds them, a sheet's as
// sheets write them. Internal to platform/posix.
#pragma once

#include <string>

// Whether a media catalog number has its form, 13 digits; and whether it
// also names one: an all-zero number is what a disc without one may tell.
bool catalog_shaped(const std::string& catalog);
bool names_a_catalog(const std::string& catalog);

// Whether an ISRC has its form as a disc holds it (a drive's sub-channel, a
// Nero image): a country of two letters, an owner of three letters or
// digits, then seven digits (the year and the serial number).
bool isrc_shaped(const std::string& isrc);

// Whether an ISRC has the form CUE sheets, cdrdao's TOC files and CloneCD
// sheets give it: five capital letters or digits, then seven digits.
bool sheet_isrc_shaped(const std::string& isrc);

// A sheet's CATALOG or ISRC as the code it names, "" for none: one of
// another form or all zeros names none; an ISRC written CC-OOO-YY-NNNNN is
// its 12 characters.
std::string sheet_catalog(const std::string& given);
std::string sheet_isrc(const std::string& given);
