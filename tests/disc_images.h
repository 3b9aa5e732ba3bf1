// Disc images made for a test by korvex-make-disc, and runs of korvex on them.
#pragma once

#include "tests/expected_text.h"
#include "tests/posix/child_process.h"

#include <cstdint>
#include <string>
#include <vector>

// Makes BASE.bin and BASE.cue (or BASE.toc with "--toc" among the options,
// or BASE.nrg alone with "--nrg", or BASE.ccd, BASE.img and BASE.sub with
// "--ccd") in `directory`; returns the path of the
// sheet or image.
std::string make_disc(const std::string& directory, const std::string& base, const std::vector<std::string>& tracks,
                      const std::vector<std::string>& options = {});

// A sheet korvex refuses: its text, the open's line, the reason line after it.
struct RefusedSheet {
    std::string text;
    std::string first_line;
    std::string reason;
};

// Writes each case as the sheet `name` in `directory` and lists it: the
// banner, the two lines, nothing on standard error, status 3.
void expect_refused_sheets(const std::string& directory, const std::string& name,
                           const std::vector<RefusedSheet>& cases);

// The command line of korvex with these arguments.
std::vector<std::string> korvex_command(const std::vector<std::string>& arguments);

// korvex with these arguments, run in `directory`.
ChildResult run_korvex_program(const std::vector<std::string>& arguments, const std::string& directory,
                               const RunLimits& limits = {0, 0});

// The audio data of track `track` copied by korvex from `image` in
// `directory` (the WAV file without its 44-byte header), or "" when the
// copy failed.
std::string copied_track(const std::string& directory, const std::string& image, int track);
