// The check of a finished WAV file that the tests of every layer share.
#pragma once

#include <string>

// What is wrong with `file` (a whole file's bytes) as the finished WAV of
// `data`; empty when it is right: the 44-byte header of 16-bit stereo PCM
// at 44100 Hz with both sizes matching the data, then the data byte for byte.
std::string wave_problem(const std::string& file, const std::string& data);

// The same for the WAV of a copy ended early: its header gives what the file
// holds, whole samples, and those are the first bytes of `track`.
std::string partial_wave_problem(const std::string& file, const std::string& track);
