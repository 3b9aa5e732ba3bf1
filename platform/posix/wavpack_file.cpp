// WavPack files decoded through libwavpack, reading the file (and a hybrid
// file's correction file) through our descriptors.
#include "platform/posix/lossless_file.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wavpack/wavpack.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// One file as libwavpack's stream reader sees it.
struct WavpackStream {
    int fd = -1;
    std::int64_t file_bytes = 0;
    std::int64_t position = 0;
    int pushed_back = EOF; // a byte handed back, read again before the file
    bool read_failed = false;
};

} // namespace

struct WavpackDecoder {
    WavpackContext* context = nullptr;
    WavpackStream main;
    WavpackStream correction;
    int errors = 0;               // the library's count of damaged blocks when last looked at
    std::int64_t next_sample = 0; // where the decoder stands
    bool lost = false;            // a failure left the decoder in no known place
    std::vector<std::int32_t> unpacked;
};

namespace {

constexpr std::uint32_t kBytesPerSample = 4;
constexpr std::uint32_t kChannels = 2;
constexpr std::uint32_t kSamplesPerUnpack = 4096;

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
    ssize_t got;
    do {
        got = pread(stream.fd, into + done, static_cast<std::size_t>(count - done), stream.position);
    } while (got < 0 && errno == EINTR);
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
    stream = WavpackStream{fd, info.st_size, 0, EOF, false};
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
    wavpack.errors = 0;
    wavpack.next_sample = 0;
    wavpack.lost = wavpack.context == nullptr;
    return wavpack.context != nullptr;
}

APIRET failure_of(const WavpackDecoder& wavpack) {
    return wavpack.main.read_failed || wavpack.correction.read_failed ? ERROR_READ_FAULT : ERROR_CRC;
}

bool damage_seen(WavpackDecoder& wavpack) {
    return WavpackGetNumErrors(wavpack.context) != wavpack.errors || wavpack.main.read_failed ||
           wavpack.correction.read_failed;
}

APIRET seek_to(LosslessFile& file, std::int64_t sample) {
    WavpackDecoder& wavpack = *file.wavpack;
    ++file.seeks;
    file.decoded_from_start = false;
    char error[80];
    if (wavpack.lost && !start_context(wavpack, error)) {
        return failure_of(wavpack);
    }
    if (!WavpackSeekSample64(wavpack.context, sample) || damage_seen(wavpack)) {
        wavpack.lost = true;
        return failure_of(wavpack);
    }
    wavpack.next_sample = sample;
    return NO_ERROR;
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
                              WavpackGetSampleRate(wavpack.context), WavpackGetNumSamples64(wavpack.context));
    if (reason.empty() && (mode & MODE_HYBRID) != 0 && (mode & MODE_WVC) == 0) {
        reason = "is hybrid WavPack without its correction file";
    }
    if (!reason.empty()) {
        return ERROR_BAD_FORMAT;
    }
    file.total_bytes = WavpackGetNumSamples64(wavpack.context) * kBytesPerSample;
    wavpack.unpacked.resize(std::size_t{kSamplesPerUnpack} * kChannels);
    return NO_ERROR;
}

APIRET read_wavpack_samples(LosslessFile& file, std::int64_t sample, std::uint32_t samples, std::uint8_t* out) {
    WavpackDecoder& wavpack = *file.wavpack;
    if (wavpack.lost || sample != wavpack.next_sample) {
        const APIRET status = seek_to(file, sample);
        if (status != NO_ERROR) {
            return status;
        }
    }
    while (samples > 0) {
        const std::uint32_t want = std::min(samples, kSamplesPerUnpack);
        const std::uint32_t got = WavpackUnpackSamples(wavpack.context, wavpack.unpacked.data(), want);
        // Fewer samples than the length promised: the file is cut short.
        if (got != want || damage_seen(wavpack)) {
            wavpack.lost = true;
            return failure_of(wavpack);
        }
        const std::int32_t* in = wavpack.unpacked.data();
        for (std::uint32_t i = 0; i < got; ++i, in += kChannels, out += kBytesPerSample) {
            store_le16(out, static_cast<std::uint16_t>(in[0]));
            store_le16(out + 2, static_cast<std::uint16_t>(in[1]));
        }
        wavpack.next_sample += got;
        samples -= got;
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
