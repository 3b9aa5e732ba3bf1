// The header of a FORM/AIFF or AIFF-C file: its "COMM" chunk, with the
// sample rate as an 80-bit float and, in AIFF-C, the compression type, and
// where its "SSND" chunk holds the samples.
#include "platform/big_endian.h"
#include "platform/posix/audio_file/audio_file_parts.h"
#include "platform/posix/model/whole_read.h"

#include <cstring>

namespace {

// "COMM": channels (be16), sample frames (be32), bits (be16), the rate (80
// bits); AIFF-C adds the compression type's four characters and its name.
constexpr std::int64_t kCommBytes = 18;
constexpr std::int64_t kAifcCommBytes = 22;
// "SSND": the offset of the samples in the chunk's data past these 8 bytes
// (be32), the block size (be32), then the samples.
constexpr std::int64_t kSsndHeadBytes = 8;

// An IEEE 754 extended-precision number, as AIFF writes its sample rate:
// sign and 15-bit exponent, then a 64-bit mantissa with its integer bit.
// Rates that are no whole number come out truncated; a negative one, or one
// below 2^31 or of 2^32 and more, as 0.
std::uint32_t extended_to_integer(const std::uint8_t* bytes) {
    const int exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
    const std::uint64_t mantissa = load_be64(bytes + 2);
    const int shift = 16383 + 63 - exponent;
    if ((bytes[0] & 0x80) != 0 || shift < 32 || shift > 63) {
        return 0;
    }
    return static_cast<std::uint32_t>(mantissa >> shift);
}

} // namespace

APIRET examine_aiff(int fd, std::int64_t file_bytes, bool aifc, AudioFileData& data, std::string& why) {
    bool format_ok = false;
    bool little_endian = false;
    std::int64_t at = 12;
    while (at + 8 <= file_bytes) {
        std::uint8_t chunk[8 + kAifcCommBytes] = {};
        const std::int64_t got = read_upto(fd, chunk, sizeof chunk, at);
        if (got < 8) {
            return ERROR_READ_FAULT;
        }
        const std::int64_t size = load_be32(chunk + 4);
        if (std::memcmp(chunk, "COMM", 4) == 0) {
            const std::int64_t needed = aifc ? kAifcCommBytes : kCommBytes;
            if (size < needed || got < 8 + needed) {
                why = "is a damaged AIFF file";
                return ERROR_BAD_FORMAT;
            }
            const std::uint8_t* comm = chunk + 8;
            // "sowt" is uncompressed too, with the bytes of each sample swapped.
            if (aifc && std::memcmp(comm + 18, "NONE", 4) != 0 && std::memcmp(comm + 18, "sowt", 4) != 0) {
                why = "is an AIFF-C file of compressed audio";
                return ERROR_BAD_FORMAT;
            }
            little_endian = aifc && std::memcmp(comm + 18, "sowt", 4) == 0;
            why = refusal_of_shape(load_be16(comm), load_be16(comm + 6), extended_to_integer(comm + 8));
            if (!why.empty()) {
                return ERROR_BAD_FORMAT;
            }
            format_ok = true;
        } else if (std::memcmp(chunk, "SSND", 4) == 0) {
            if (!format_ok || size < kSsndHeadBytes || got < 8 + kSsndHeadBytes) {
                why = format_ok ? "is a damaged AIFF file" : "is an AIFF file with no format before its data";
                return ERROR_BAD_FORMAT;
            }
            const std::int64_t offset = load_be32(chunk + 8);
            const std::int64_t data_at = at + 8 + kSsndHeadBytes + offset;
            const std::int64_t in_chunk = size - kSsndHeadBytes - offset;
            const std::int64_t left = file_bytes - data_at;
            data.content = AudioContent::aiff;
            data.big_endian = !little_endian;
            data.data_offset = data_at;
            data.data_bytes = in_chunk < 0 || left < 0 ? 0 : (in_chunk < left ? in_chunk : left);
            return NO_ERROR;
        }
        at += 8 + size + (size & 1); // a chunk of odd size is padded to even
    }
    why = "is an AIFF file without audio data";
    return ERROR_BAD_FORMAT;
}
