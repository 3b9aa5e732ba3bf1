// The header of a RIFF/WAVE file: its "fmt " chunk, PCM or
// WAVE_FORMAT_EXTENSIBLE PCM, and where its "data" chunk holds the samples.
#include "platform/posix/audio_file/audio_file_parts.h"
#include "platform/posix/model/whole_read.h"

#include <cstring>

namespace {

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The "fmt " chunk of WAVE_FORMAT_EXTENSIBLE: the 16 of PCM, the extension's
// size, valid bits and channel mask, then the sub-format's GUID.
constexpr std::int64_t kExtensibleFormatBytes = 40;
constexpr std::size_t kSubFormatAt = 24;

// The "fmt " chunk of a WAVE file: PCM, or WAVE_FORMAT_EXTENSIBLE with the PCM
// sub-format, of CD audio.
bool wave_format(const std::uint8_t* format, std::int64_t size, std::string& why) {
    static const std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    const std::uint16_t tag = load_le16(format);
    const bool extensible = tag == kFormatExtensible && size >= kExtensibleFormatBytes &&
                            std::memcmp(format + kSubFormatAt, kPcmSubFormat, sizeof kPcmSubFormat) == 0;
    if (tag != kFormatPcm && !extensible) {
        why = "is a WAVE file of compressed audio, not PCM";
        return false;
    }
    // Channels at 2, the sample rate at 4, the bits of a sample at 14.
    why = refusal_of_shape(load_le16(format + 2), load_le16(format + 14), load_le32(format + 4));
    return why.empty();
}

} // namespace

APIRET examine_wave(int fd, std::int64_t file_bytes, AudioFileData& data, std::string& why) {
    bool format_ok = false;
    std::int64_t at = 12;
    while (at + 8 <= file_bytes) {
        std::uint8_t chunk[8 + kExtensibleFormatBytes] = {};
        const std::int64_t got = read_upto(fd, chunk, sizeof chunk, at);
        if (got < 8) {
            return ERROR_READ_FAULT;
        }
        const std::int64_t size = load_le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || got < 24) {
                why = "is a damaged WAVE file";
                return ERROR_BAD_FORMAT;
            }
            if (!wave_format(chunk + 8, size, why)) {
                return ERROR_BAD_FORMAT;
            }
            format_ok = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format_ok) {
                why = "is a WAVE file with no format before its data";
                return ERROR_BAD_FORMAT;
            }
            // Writers that stream leave the size unknown (0 or all ones): the
            // data runs to the file's end.
            const std::int64_t left = file_bytes - at - 8;
            const bool unknown = size == 0 || size == 0xFFFFFFFF;
            data.content = AudioContent::wave;
            data.big_endian = false;
            data.data_offset = at + 8;
            data.data_bytes = !unknown && size < left ? size : left;
            return NO_ERROR;
        }
        at += 8 + size + (size & 1); // a chunk of odd size is padded to even
    }
    why = "is a WAVE file without audio data";
    return ERROR_BAD_FORMAT;
}
