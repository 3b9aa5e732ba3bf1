// Disc images made for a test by korvex-make-disc, and runs of korvex on them.
#pragma once

#include "tests/expected_text.h"
#include "tests/posix/child_process.h"

#include <cstdint>
#include <string>
#include <vector>

// Makes BASE.bin and BASE.cue (or BASE.toc with "--toc" among the options,
// or BASE.nrg alone with "--nrg") in `directory`; returns the path of the
// sheet or image.
std::string make_disc(const std::string& directory, const std::string& base, const std::vector<std::string>& tracks,
                      const std::vector<std::string>& options = {});

// The command line of korvex with these arguments.
std::vector<std::string> korvex_command(const std::vector<std::string>& arguments);

// korvex with these arguments, run in `directory`.
ChildResult run_korvex_program(const std::vector<std::string>& arguments, const std::string& directory,
                               const RunLimits& limits = {0, 0});
