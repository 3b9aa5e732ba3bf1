// What each file of an image holds, told by the audio_file room, and the
// decoders of its FLAC and WavPack files, held by the drive.
#include "platform/posix/image/common/image_source.h"

#include <sys/stat.h>

APIRET examine_image_file(int fd, ImageSource& source, std::string& why) {
    AudioFileData data{};
    const APIRET status = examine_audio_file(fd, data, why);
    source = ImageSource{fd, data.content, data.big_endian, data.data_offset, data.data_bytes, -1};
    return status;
}

APIRET open_lossless_source(const std::string& path, int fd, bool exclusive, OpenDrive& drive, ImageSource& source,
                            std::string& why) {
    // 1. A file named twice keeps its one decoder.
    for (std::size_t d = 0; d < drive.image->decoders.size(); ++d) {
        if (drive.image->decoders[d].fd == fd) {
            source = ImageSource{fd,
                                 AudioContent::lossless,
                                 false,
                                 0,
                                 drive.image->decoders[d].total_bytes,
                                 static_cast<std::int32_t>(d)};
            return NO_ERROR;
        }
    }
    const LosslessFormat format = lossless_format_of(fd);
    if (format == LosslessFormat::none) {
        return ERROR_INVALID_DATA;
    }
    // 2. A WavPack file's correction file, where there is one beside it.
    int correction_fd = -1;
    if (format == LosslessFormat::wavpack) {
        const std::size_t dot = path.rfind('.');
        const std::size_t slash = path.rfind('/');
        const std::string correction =
            (dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot)) +
            ".wvc";
        struct stat info;
        if (stat(correction.c_str(), &info) == 0) {
            std::string correction_why;
            const APIRET opened = open_image_file(correction, exclusive, drive, correction_fd, correction_why);
            if (opened != NO_ERROR) {
                why = "has a correction file that " + correction_why;
                return opened;
            }
        }
    }
    // 3. The decoder, which tells whether the file holds CD audio.
    LosslessFile decoder{};
    const APIRET status = open_lossless_file(fd, correction_fd, decoder, why);
    if (status != NO_ERROR) {
        return status;
    }
    // Named in messages by the last part of its name, as a user knows it.
    decoder.name = path.substr(path.rfind('/') + 1);
    drive.image->decoders.push_back(decoder);
    source = ImageSource{fd, AudioContent::lossless, false,
                         0,  decoder.total_bytes,    static_cast<std::int32_t>(drive.image->decoders.size() - 1)};
    return NO_ERROR;
}
