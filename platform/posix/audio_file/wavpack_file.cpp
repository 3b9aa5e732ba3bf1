// WavPack files decoded through libwavpack, reading the file (and a hybrid
// file's correction file) through our descriptors. A block is decoded whole,
// its checks passed, before any of its samples is handed out: a block that
// carries no checksum of its own shows damage only at its end.
#include "platform/posix/audio_file/audio_file_parts.h"
#include "platform/posix/model/whole_read.h"

#include <sys/stat.h>
#include <wavpack/wavpack.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// One file as libwavpack's stream reader sees it: from its first block on,
// past an ID3v2 tag that heads it.
struct WavpackStream {
    int fd = -1;
    std::int64_t start = 0;      // where the first block lies in the file
    std::int64_t file_bytes = 0; // from `start` on
    std::int64_t position = 0;   // from `start` on
    int pushed_back = EOF;       // a byte handed back, read again before the file
    bool read_failed = false;
};

} // namespace

struct WavpackDecoder {
    WavpackContext* context = nullptr;
    WavpackStream main;
    WavpackStream correction;
    std::int64_t next_sample = 0; // where the decoder stands
    bool lost = false;            // a failure left the decoder in no known place
    std::vector<std::int32_t> unpacked;
    // The block last decoded, as 16-bit little-endian stereo.
    KeptSamples block;
};

namespace {

constexpr std::uint32_t kChannels = 2;
// Far beyond the blocks of any encoder: a larger count is a damaged header.
constexpr std::uint32_t kMaxBlockSamples = 1u << 20;
// A block's header: "wvpk", the bytes that follow (le32), the version (le16),
// the high bytes of the block's first sample and of the total (u8 each), the
// total (le32), the first sample (le32) and the block's samples (le32).
constexpr std::size_t kBlockHeaderBytes = 32;

WavpackStream& stream_of(void* id) {
    return *static_cast<WavpackStream*>(id);
}

std::int32_t read_bytes(void* id, void* data, std::int32_t count) {
    WavpackStream& stream = stream_of(id);
    auto* into = static_cast<std::uint8_t*>(data);
    std::int32_t done = 0;
    if (count > 0 && stream.pushed_back != EOF) {
        into[done++] = static_cast<std::uint8_t>(stream.pushed_back);
        stream.pushed_back = EOF;
        ++stream.position;
    }
    const std::int64_t got =
        read_upto(stream.fd, into + done, static_cast<std::size_t>(count - done), stream.start + stream.position);
    if (got < 0) {
        stream.read_failed = true;
        return done;
    }
    stream.position += got;
    return done + static_cast<std::int32_t>(got);
}

std::int64_t get_position(void* id) {
    const WavpackStream& stream = stream_of(id);
    return stream.pushed_back == EOF ? stream.position : stream.position - 1;
}

int set_position(void* id, std::int64_t position) {
    WavpackStream& stream = stream_of(id);
    if (position < 0 || position > stream.file_bytes) {
        return -1;
    }
    stream.pushed_back = EOF;
    stream.position = position;
    return 0;
}

int set_position_relative(void* id, std::int64_t delta, int mode) {
    const std::int64_t base = mode == SEEK_SET ? 0 : mode == SEEK_END ? stream_of(id).file_bytes : get_position(id);
    return set_position(id, base + delta);
}

int push_back_byte(void* id, int c) {
    WavpackStream& stream = stream_of(id);
    if (stream.pushed_back != EOF || stream.position == 0) {
        return EOF;
    }
    stream.pushed_back = c;
    --stream.position;
    return c;
}

std::int64_t get_length(void* id) {
    return stream_of(id).file_bytes;
}

int can_seek(void*) {
    return 1;
}

WavpackStreamReader64 reader = {read_bytes,     nullptr,    get_position, set_position, set_position_relative,
                                push_back_byte, get_length, can_seek,     nullptr,      nullptr};

bool prepare_stream(int fd, WavpackStream& stream) {
    struct stat info;
    if (fstat(fd, &info) != 0) {
        return false;
    }
    const std::int64_t start = id3_tag_bytes(fd); // a wrong size leaves no block to find
    stream = WavpackStream{fd, start, info.st_size - start, 0, EOF, false};
    return true;
}

// (Re)opens the library's context at the start of the file.
bool start_context(WavpackDecoder& wavpack, char* error) {
    if (wavpack.context != nullptr) {
        wavpack.context = WavpackCloseFile(wavpack.context);
    }
    wavpack.main.position = wavpack.correction.position = 0;
    wavpack.main.pushed_back = wavpack.correction.pushed_back = EOF;
    const bool correction = wavpack.correction.fd >= 0;
    wavpack.context = WavpackOpenFileInputEx64(&reader, &wavpack.main, correction ? &wavpack.correction : nullptr,
                                               error, correction ? OPEN_WVC : 0, 0);
    wavpack.next_sample = 0;
    wavpack.lost = wavpack.context == nullptr;
    return wavpack.context != nullptr;
}

APIRET failure_of(const WavpackDecoder& wavpack) {
    return wavpack.main.read_failed || wavpack.correction.read_failed ? ERROR_READ_FAULT : ERROR_CRC;
}

bool damage_seen(WavpackDecoder& wavpack) {
    return WavpackGetNumErrors(wavpack.context) != 0 || wavpack.main.read_failed || wavpack.correction.read_failed;
}

// Where the block that holds `sample` begins, and its samples: found by
// walking the blocks' headers from the start of the file.
APIRET find_block(const WavpackStream& stream, std::int64_t sample, std::int64_t& first, std::uint32_t& samples) {
    std::int64_t at = 0;
    std::int64_t origin = -1; // the first block's sample number counts as 0
    for (;;) {
        std::uint8_t header[kBlockHeaderBytes];
        const std::int64_t got = read_upto(stream.fd, header, sizeof header, stream.start + at);
        if (got < 0) {
            return ERROR_READ_FAULT;
        }
        if (got != static_cast<std::int64_t>(sizeof header) || std::memcmp(header, "wvpk", 4) != 0) {
            return ERROR_CRC; // the blocks end, or a header is damaged, before the sample
        }
        const std::int64_t index = std::int64_t{header[10]} << 32 | load_le32(header + 16);
        origin = origin < 0 ? index : origin;
        first = index - origin;
        samples = load_le32(header + 20);
        if (samples > 0 && sample >= first && sample < first + samples) {
            return NO_ERROR;
        }
        at += 8 + std::int64_t{load_le32(header + 4)};
    }
}

// Decodes the block that begins where the decoder stands, to its end, and
// keeps it once the library found no damage in it.
APIRET decode_block(WavpackDecoder& wavpack, std::int64_t total_samples) {
    wavpack.block.first = wavpack.next_sample;
    wavpack.block.samples = 0;
    // Going on from the block before, the library reads this block's header
    // only with its first sample.
    std::int32_t first[kChannels];
    if (WavpackUnpackSamples(wavpack.context, first, 1) != 1 || damage_seen(wavpack)) {
        return failure_of(wavpack);
    }
    const std::uint32_t samples = WavpackGetNumSamplesInFrame(wavpack.context);
    if (samples == 0 || samples > kMaxBlockSamples || wavpack.block.first + samples > total_samples) {
        return ERROR_CRC;
    }
    wavpack.unpacked.resize(std::size_t{samples} * kChannels);
    std::copy_n(first, kChannels, wavpack.unpacked.data());
    const std::uint32_t rest = samples - 1;
    if (WavpackUnpackSamples(wavpack.context, wavpack.unpacked.data() + kChannels, rest) != rest ||
        damage_seen(wavpack)) {
        return failure_of(wavpack);
    }
    wavpack.block.bytes.resize(std::size_t{samples} * CD_BYTES_PER_SAMPLE);
    const std::int32_t* in = wavpack.unpacked.data();
    store_cd_samples(in, in + 1, kChannels, samples, wavpack.block.bytes.data());
    wavpack.block.samples = samples;
    wavpack.next_sample += samples;
    return NO_ERROR;
}

// Seeks to the start of the block that holds `sample` and decodes it.
APIRET seek_to(LosslessFile& file, std::int64_t sample) {
    WavpackDecoder& wavpack = *file.wavpack;
    ++file.seeks;
    std::int64_t first = 0;
    std::uint32_t samples = 0;
    const APIRET found = find_block(wavpack.main, sample, first, samples);
    if (found != NO_ERROR) {
        return found;
    }
    char error[80];
    if (wavpack.lost && !start_context(wavpack, error)) {
        return failure_of(wavpack);
    }
    if (!WavpackSeekSample64(wavpack.context, first) || damage_seen(wavpack) ||
        WavpackGetNumSamplesInFrame(wavpack.context) != samples) {
        wavpack.lost = true;
        return failure_of(wavpack);
    }
    wavpack.next_sample = first;
    return decode_block(wavpack, file.total_bytes / CD_BYTES_PER_SAMPLE);
}

} // namespace

APIRET open_wavpack_file(LosslessFile& file, std::string& reason) {
    file.wavpack = new WavpackDecoder;
    WavpackDecoder& wavpack = *file.wavpack;
    if (!prepare_stream(file.fd, wavpack.main) ||
        (file.correction_fd >= 0 && !prepare_stream(file.correction_fd, wavpack.correction))) {
        return ERROR_READ_FAULT;
    }
    char error[80] = "";
    if (!start_context(wavpack, error)) {
        if (failure_of(wavpack) == ERROR_READ_FAULT) {
            return ERROR_READ_FAULT;
        }
        reason = "is a WavPack file that cannot be decoded (" + std::string(error) + ")";
        return ERROR_BAD_FORMAT;
    }
    const int mode = WavpackGetMode(wavpack.context);
    if ((mode & MODE_FLOAT) != 0) {
        reason = "is floating-point, a CD holds 16-bit integers";
        return ERROR_BAD_FORMAT;
    }
    reason = refusal_of_shape(static_cast<unsigned>(WavpackGetNumChannels(wavpack.context)),
                              static_cast<unsigned>(WavpackGetBitsPerSample(wavpack.context)),
                              WavpackGetSampleRate(wavpack.context));
    if (reason.empty() && (mode & MODE_HYBRID) != 0 && (mode & MODE_WVC) == 0) {
        reason = "is hybrid WavPack without its correction file";
    }
    if (!reason.empty()) {
        return ERROR_BAD_FORMAT;
    }
    file.total_bytes = WavpackGetNumSamples64(wavpack.context) * CD_BYTES_PER_SAMPLE;
    return NO_ERROR;
}

APIRET read_wavpack_samples(LosslessFile& file, std::int64_t& sample, std::uint32_t samples, std::uint8_t* out) {
    WavpackDecoder& wavpack = *file.wavpack;
    while (samples > 0) {
        if (take_kept_samples(wavpack.block, sample, samples, out)) {
            continue;
        }
        const bool follows_on =
            !wavpack.lost && sample == wavpack.block.first + wavpack.block.samples && sample == wavpack.next_sample;
        const APIRET status =
            follows_on ? decode_block(wavpack, file.total_bytes / CD_BYTES_PER_SAMPLE) : seek_to(file, sample);
        if (status != NO_ERROR) {
            wavpack.block.samples = 0;
            wavpack.lost = true;
            return status;
        }
    }
    return NO_ERROR;
}

void close_wavpack_file(LosslessFile& file) {
    if (file.wavpack == nullptr) {
        return;
    }
    if (file.wavpack->context != nullptr) {
        WavpackCloseFile(file.wavpack->context);
    }
    delete file.wavpack;
    file.wavpack = nullptr;
}
