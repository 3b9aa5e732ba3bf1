// What a file of a disc image holds, told by its content. Internal to
// platform/posix.
#pragma once

#include "platform/platform.h"

#include <cstdint>

struct ImageFile {
    bool wave;                // a RIFF/WAVE file; else raw sectors
    std::int64_t data_offset; // where the sectors begin
    std::int64_t data_bytes;  // how many bytes of them there are
};

// Recognises raw sectors or a WAV of 44100 Hz 16-bit stereo PCM, whose data
// chunk holds the audio. Other audio files (FLAC, MP3, Ogg, AIFF, a WAV of
// another format) give ERROR_BAD_FORMAT.
APIRET examine_image_file(int fd, std::int64_t file_bytes, ImageFile& file);
