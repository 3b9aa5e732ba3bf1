// Texts the program prints in every run, as the tests expect them.
#pragma once

#include <string>
#include <vector>

inline const std::string kBanner = "\nKorvex - The Digital CDROM grabber, version 0.95 / beta (Jul  9 1996)\n"
                                   "Copies audio tracks off a CD into WAV files and lists the disc's contents.\n"
                                   "\n";

inline const std::string kUsage = "Usage: KORVEX.EXE drive [options]\n\nOptions:\n\n"
                                  "t      - Show table of contents (TOC) on CD.\n"
                                  "g [x]  - Grab track [x].\n"
                                  "i name - MMPM CD-devicename (default = CD01).\n"
                                  "s [x]  - Sectors to read (default = 27).\n\n"
                                  "Examples:\n\n"
                                  "KORVEX.EXE j: t\nKORVEX.EXE j: g 1\nKORVEX.EXE j: t g 1 i CD02 s 10\n";

inline const std::string kHeader = "Track  Data  Digital  Start\n"
                                   "No.    Type  Copy OK  Sector   Sectors  Time\n"
                                   "---------------------------------------------\n";

// A listing of these track rows.
inline std::string listing_of(const std::vector<std::string>& rows) {
    std::string text = kHeader;
    for (const std::string& row : rows) {
        text += row + "\n";
    }
    return text;
}

// The example disc: audio tracks at 00:02:00 (copy permitted) and 00:05:00, a
// data track at 00:09:30, the lead-out at 00:12:00.
inline const std::string kExampleListing = kHeader + "01     CDDA  YES      0        225      00:03\n"
                                                     "02     CDDA  NO       225      330      00:04\n"
                                                     "03     DATA  NO       555      195      00:02\n";
