// WavPack files through libwavpack's block encoder; a hybrid file's
// correction blocks go to the .wvc file beside it.
#include "tools/posix/lossless_encoder.h"

#include <wavpack/wavpack.h>

#include <cstdio>

struct WavpackEncoder {
    WavpackContext* context = nullptr;
    std::FILE* file = nullptr;
    std::FILE* correction = nullptr;
};

namespace {

constexpr float kHybridBitsPerSample = 3.0f;
constexpr std::int32_t kChannelMaskMono = 0x4;   // front centre
constexpr std::int32_t kChannelMaskStereo = 0x3; // front left and right

int write_block(void* id, void* data, std::int32_t bytes) {
    return std::fwrite(data, 1, static_cast<std::size_t>(bytes), static_cast<std::FILE*>(id)) ==
           static_cast<std::size_t>(bytes);
}

} // namespace

bool open_wavpack_encoder(const EncodedShape& shape, const std::string& path, std::int64_t samples,
                          LosslessEncoder& encoder) {
    encoder.wavpack = new WavpackEncoder;
    WavpackEncoder& wavpack = *encoder.wavpack;
    wavpack.file = std::fopen(path.c_str(), "wb");
    if (wavpack.file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    if (shape.hybrid) {
        wavpack.correction = std::fopen((path + "c").c_str(), "wb");
        if (wavpack.correction == nullptr) {
            std::perror((path + "c").c_str());
            return false;
        }
    }
    WavpackConfig config{};
    config.bits_per_sample = static_cast<int>(shape.bits);
    config.bytes_per_sample = static_cast<int>((shape.bits + 7) / 8);
    config.num_channels = static_cast<int>(shape.channels);
    config.channel_mask = shape.channels == 1   ? kChannelMaskMono
                          : shape.channels == 2 ? kChannelMaskStereo
                                                : (1 << shape.channels) - 1; // the first N speakers
    config.sample_rate = static_cast<std::int32_t>(shape.rate);
    if (shape.hybrid) {
        config.flags |= CONFIG_HYBRID_FLAG | CONFIG_CREATE_WVC;
        config.bitrate = kHybridBitsPerSample;
    }
    wavpack.context = WavpackOpenFileOutput(write_block, wavpack.file, wavpack.correction);
    if (wavpack.context == nullptr ||
        !WavpackSetConfiguration64(wavpack.context, &config, shape.length_given ? samples : -1, nullptr) ||
        !WavpackPackInit(wavpack.context)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(),
                     wavpack.context != nullptr ? WavpackGetErrorMessage(wavpack.context) : "no encoder");
        return false;
    }
    return true;
}

bool encode_wavpack_samples(LosslessEncoder& encoder, const std::int32_t* samples, std::uint32_t count) {
    // The library takes the buffer as writable but leaves it as it was.
    return WavpackPackSamples(encoder.wavpack->context, const_cast<std::int32_t*>(samples), count);
}

bool close_wavpack_encoder(LosslessEncoder& encoder) {
    WavpackEncoder& wavpack = *encoder.wavpack;
    bool closed = wavpack.context != nullptr && WavpackFlushSamples(wavpack.context);
    if (wavpack.context != nullptr) {
        WavpackCloseFile(wavpack.context);
    }
    if (wavpack.file != nullptr) {
        closed = std::fclose(wavpack.file) == 0 && closed;
    }
    if (wavpack.correction != nullptr) {
        closed = std::fclose(wavpack.correction) == 0 && closed;
    }
    delete encoder.wavpack;
    encoder.wavpack = nullptr;
    return closed;
}
