// The files a real sheet names, as the test lays them out, and the disc
// they make: every sector of every file tagged with the file and the
// sector, so that a copy shows which bytes it took from where.
#pragma once

#include "tests/real_sheet_cases.h"

#include <cstdint>
#include <string>

// The sectors of mm:ss:ff.
std::int64_t sectors_of(const std::string& msf);

// The 2352 bytes the test lays into sector `sector` of the case's file
// `file`: zeros but for four words that name both, two at the sector's start
// and two at its end.
std::string tagged_sector(std::size_t file, std::int64_t sector);

// Makes the case's files in `folder`, encoding FLAC and WavPack files with
// the flac and wavpack tools; "" or what went wrong.
std::string make_case_files(const std::string& folder, const SheetCase& c);

// The same files for cdrdao, as long but of zeros: a WAVE file where the name
// ends in ".wav", raw samples under any other name, as cdrdao reads them.
std::string make_cdrdao_stand_ins(const std::string& folder, const SheetCase& c);

// The disc's sectors [first, first + count) as the case's pieces lay them out.
std::string disc_sectors(const SheetCase& c, std::int64_t first, std::int64_t count);

// Whether the case's sheet is a cdrdao TOC file.
bool is_toc(const SheetCase& c);

// The case's sheet name as a test's name: every character but a letter or
// digit turned into '_'.
std::string case_test_name(const SheetCase& c);
