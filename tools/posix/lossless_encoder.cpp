#include "tools/posix/lossless_encoder.h"

#include "platform/platform.h"

#include <vector>

bool open_encoder(Codec codec, const EncodedShape& shape, const std::string& path, std::int64_t samples,
                  LosslessEncoder& encoder) {
    encoder = LosslessEncoder{codec, shape};
    return codec == Codec::flac ? open_flac_encoder(shape, path, samples, encoder)
                                : open_wavpack_encoder(shape, path, samples, encoder);
}

bool encode_sector(LosslessEncoder& encoder, const std::uint8_t* sector) {
    const unsigned channels = encoder.shape.channels;
    const unsigned shift = encoder.shape.bits - 16;
    std::int32_t samples[CD_SAMPLES_PER_SECTOR * kMaxEncodedChannels];
    std::int32_t* out = samples;
    for (std::uint32_t i = 0; i < CD_SAMPLES_PER_SECTOR; ++i) {
        const auto left = static_cast<std::int16_t>(load_le16(sector + i * CD_BYTES_PER_SAMPLE));
        const auto right = static_cast<std::int16_t>(load_le16(sector + i * CD_BYTES_PER_SAMPLE + 2));
        for (unsigned channel = 0; channel < channels; ++channel) {
            *out++ = static_cast<std::int32_t>((channel == 0 ? left : right) * (1 << shift));
        }
    }
    return encoder.codec == Codec::flac ? encode_flac_samples(encoder, samples, CD_SAMPLES_PER_SECTOR)
                                        : encode_wavpack_samples(encoder, samples, CD_SAMPLES_PER_SECTOR);
}

bool close_encoder(LosslessEncoder& encoder) {
    return encoder.codec == Codec::flac ? close_flac_encoder(encoder) : close_wavpack_encoder(encoder);
}
