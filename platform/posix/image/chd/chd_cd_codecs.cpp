// The CD codecs of a CHD hunk: a bitmap of the frames whose sync and ECC
// were left out, the length of the sectors' part, the sectors' bytes with
// the base codec (LZMA, deflate, zstd or FLAC), then the sub-channel bytes with
// deflate, or with zstd in a cdzs hunk.
#include "platform/posix/image/chd/chd_file.h"
#include "platform/posix/image/common/raw_sector.h"

#include <cstring>

namespace {

// The sectors' part by the base codec of a cdlz, cdzs or cdzl hunk.
bool decode_sector_part(std::uint32_t codec, const std::uint8_t* in, std::uint32_t in_bytes, std::uint8_t* out,
                        std::uint32_t out_bytes) {
    if (codec == kChdCodecCdLzma) {
        return unlzma_exactly(in, in_bytes, out, out_bytes);
    }
    if (codec == kChdCodecCdZstd) {
        return unzstd_exactly(in, in_bytes, out, out_bytes);
    }
    return inflate_exactly(in, in_bytes, out, out_bytes);
}

} // namespace

bool decode_cd_hunk(std::uint32_t codec, const std::uint8_t* stored, std::uint32_t length, std::uint8_t* hunk,
                    std::uint32_t hunk_bytes, std::vector<std::uint8_t>& scratch) {
    const std::uint32_t frames = hunk_bytes / kChdFrameBytes;
    const std::uint32_t sector_part = frames * kChdSectorBytes;
    scratch.resize(hunk_bytes);
    std::uint8_t* sectors = scratch.data();
    std::uint8_t* subs = scratch.data() + sector_part;
    std::uint32_t head = 0;
    std::uint32_t base_bytes = length;
    if (codec == kChdCodecCdFlac) {
        // 1. FLAC: big-endian samples in blocks of at most a sector's
        //    samples, then the sub-channel where they end.
        std::uint32_t used = 0;
        if (!decode_chd_flac_samples(stored, length, sectors, sector_part, kChdSectorBytes, true, used)) {
            return false;
        }
        head = used;
        base_bytes = 0;
    } else {
        // 1. The bitmap and the sectors' part's length (3 bytes for a hunk of 64 KiB or more).
        const std::uint32_t bitmap_bytes = (frames + 7) / 8;
        const std::uint32_t length_bytes = hunk_bytes < 65536 ? 2 : 3;
        if (length < bitmap_bytes + length_bytes) {
            return false;
        }
        base_bytes = 0;
        for (std::uint32_t i = 0; i < length_bytes; ++i) {
            base_bytes = base_bytes << 8 | stored[bitmap_bytes + i];
        }
        head = bitmap_bytes + length_bytes;
        if (base_bytes > length - head) {
            return false;
        }
        if (!decode_sector_part(codec, stored + head, base_bytes, sectors, sector_part)) {
            return false;
        }
    }
    // 2. The sub-channel, then each frame put back together.
    const std::uint8_t* sub_part = stored + head + base_bytes;
    const std::uint32_t sub_bytes = length - head - base_bytes;
    if (codec == kChdCodecCdZstd ? !unzstd_exactly(sub_part, sub_bytes, subs, frames * kChdSubBytes)
                                 : !inflate_exactly(sub_part, sub_bytes, subs, frames * kChdSubBytes)) {
        return false;
    }
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        std::uint8_t* sector = hunk + frame * kChdFrameBytes;
        std::memcpy(sector, sectors + frame * kChdSectorBytes, kChdSectorBytes);
        std::memcpy(sector + kChdSectorBytes, subs + frame * kChdSubBytes, kChdSubBytes);
        // 3. A data sector whose sync and parity were left out, as the
        //    bitmap marks them, gets both back.
        if (codec != kChdCodecCdFlac && (stored[frame / 8] >> (frame % 8) & 1) != 0) {
            restore_sync_and_parity(sector);
        }
    }
    return true;
}
