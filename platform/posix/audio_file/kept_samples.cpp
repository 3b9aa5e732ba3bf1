// Decoded samples as CD audio, and the reads that take from them.
#include "platform/posix/audio_file/audio_file_parts.h"

#include <algorithm>

bool take_kept_samples(const KeptSamples& kept, std::int64_t& sample, std::uint32_t& samples, std::uint8_t*& out) {
    if (sample < kept.first || sample >= kept.first + kept.samples) {
        return false;
    }
    const auto from = static_cast<std::uint32_t>(sample - kept.first);
    const std::uint32_t take = std::min(samples, kept.samples - from);
    std::copy_n(kept.bytes.data() + std::size_t{from} * CD_BYTES_PER_SAMPLE, std::size_t{take} * CD_BYTES_PER_SAMPLE,
                out);
    out += std::size_t{take} * CD_BYTES_PER_SAMPLE;
    sample += take;
    samples -= take;
    return true;
}

void store_cd_samples(const std::int32_t* left, const std::int32_t* right, std::size_t stride, std::uint32_t samples,
                      std::uint8_t* out) {
    // One 32-bit store a sample, the left channel in its low half: half the
    // stores of two 16-bit ones.
    for (std::uint32_t i = 0; i < samples; ++i) {
        const std::size_t at = i * stride;
        store_le32(out + std::size_t{i} * CD_BYTES_PER_SAMPLE,
                   static_cast<std::uint32_t>(static_cast<std::uint16_t>(left[at])) |
                       static_cast<std::uint32_t>(static_cast<std::uint16_t>(right[at])) << 16);
    }
}
