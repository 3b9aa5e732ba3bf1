// The samples a copy with a read offset should hold, worked out from the
// disc's BIN by the tests of the program on images and on the drive.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// What a drive gives of samples [first, first + count), counted from sector
// 0: its sample q is the disc's sample q - drive_offset (the BIN's, silence
// outside it) where it reads sector floor(q / 588), one of [readable_first,
// readable_end), and silence where it reads no sector.
inline std::string drive_samples(const std::string& bin, std::int64_t first, std::int64_t count,
                                 std::int64_t drive_offset, std::int64_t readable_first, std::int64_t readable_end) {
    const std::int64_t per_sector = 588; // 2352 bytes of 4-byte samples
    const auto disc_samples = static_cast<std::int64_t>(bin.size() / 4);
    std::string samples(static_cast<std::size_t>(count) * 4, '\0');
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t q = first + i;
        const std::int64_t sector = q >= 0 ? q / per_sector : -((-q + per_sector - 1) / per_sector);
        const std::int64_t p = q - drive_offset;
        if (sector >= readable_first && sector < readable_end && p >= 0 && p < disc_samples) {
            std::memcpy(samples.data() + i * 4, bin.data() + p * 4, 4);
        }
    }
    return samples;
}
