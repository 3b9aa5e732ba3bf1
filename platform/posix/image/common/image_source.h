// The files a disc image is made of: opened once each, held like the sheet,
// and told apart by their content. In common/, which every format reader
// uses. Internal to the image room.
#pragma once

#include "platform/posix/image/common/image_hold.h"
#include "platform/posix/model/open_drive.h"

#include <string>

struct ImageSource {
    int fd;
    AudioContent content;
    bool big_endian;          // samples stored most significant byte first
    std::int64_t data_offset; // where the sectors or samples begin
    std::int64_t data_bytes;  // how many bytes of them there are
    std::int32_t decoder;     // for lossless content: which of the drive's decoders
};

// Opens `path`, which must be a regular file (a FIFO or a device would block
// or never end), for the image of `drive`. A file already open for it (named
// twice, or the sheet itself) gives its descriptor again; a new one is locked
// like the sheet when `exclusive`. On failure `why` says what is wrong with
// the file, for file_refusal.
APIRET open_image_file(const std::string& path, bool exclusive, OpenDrive& drive, int& fd, std::string& why);

// The reason line's text for a file the image names as `name`, which
// open_image_file or examine_image_file refused with `why`: `no file "NAME"
// beside the sheet` (the sheet being `holder`) or `"NAME" is no regular file`.
std::string file_refusal(const std::string& name, const std::string& why, const char* holder);

// The size of an open file, or -1.
std::int64_t image_file_bytes(int fd);

// What the file holds, as examine_audio_file tells it: raw sectors, a WAVE or
// an AIFF of CD audio (44100 Hz, 16-bit, stereo). Other audio formats, and
// WAVE or AIFF of another kind, give ERROR_BAD_FORMAT and `why`.
APIRET examine_image_file(int fd, ImageSource& source, std::string& why);

// Where the file is FLAC or WavPack: its decoder, opened once a file, and for
// a hybrid WavPack file its correction file (the same name ending in .wvc)
// opened and held beside it. NO_ERROR with `source` giving the decoded
// samples; ERROR_INVALID_DATA for a file of neither format; ERROR_BAD_FORMAT
// and `why` for one that gives no CD audio.
APIRET open_lossless_source(const std::string& path, int fd, bool exclusive, OpenDrive& drive, ImageSource& source,
                            std::string& why);
