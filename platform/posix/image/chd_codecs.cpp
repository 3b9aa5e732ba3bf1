// The CD codecs of a CHD hunk: a bitmap of the frames whose sync and ECC
// were left out, the length of the sectors' part, the sectors' bytes with
// the base codec (LZMA, deflate, zstd or FLAC), then the sub-channel bytes with
// deflate, or with zstd in a cdzs hunk.
#include "platform/posix/image/chd_file.h"
#include "platform/posix/image/raw_sector.h"

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>

namespace {

// LZMA as chdman writes it: raw, lc 3, lp 0, pb 2, no end mark. Any
// dictionary of at least the hunk decodes it.
bool unlzma_exactly(const std::uint8_t* in, std::uint32_t in_bytes, std::uint8_t* out, std::uint32_t out_bytes) {
    lzma_options_lzma options{};
    options.dict_size = out_bytes < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : out_bytes;
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) {
        return false;
    }
    stream.next_in = in;
    stream.avail_in = in_bytes;
    stream.next_out = out;
    stream.avail_out = out_bytes;
    const lzma_ret result = lzma_code(&stream, LZMA_RUN);
    const bool whole = (result == LZMA_OK || result == LZMA_STREAM_END) && stream.avail_out == 0;
    lzma_end(&stream);
    return whole;
}

// One zstd frame that must fill its part to the last byte.
bool unzstd_exactly(const std::uint8_t* in, std::uint32_t in_bytes, std::uint8_t* out, std::uint32_t out_bytes) {
    const std::size_t made = ZSTD_decompress(out, out_bytes, in, in_bytes);
    return ZSTD_isError(made) == 0 && made == out_bytes;
}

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

bool inflate_exactly(const std::uint8_t* in, std::uint32_t in_bytes, std::uint8_t* out, std::uint32_t out_bytes) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return false;
    }
    stream.next_in = const_cast<std::uint8_t*>(in);
    stream.avail_in = in_bytes;
    stream.next_out = out;
    stream.avail_out = out_bytes;
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = (result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR) && stream.avail_out == 0;
    inflateEnd(&stream);
    return whole;
}

bool decode_cd_hunk(std::uint32_t codec, const std::uint8_t* stored, std::uint32_t length, std::uint8_t* hunk,
                    std::uint32_t hunk_bytes, std::vector<std::uint8_t>& scratch, std::string& reason) {
    const std::uint32_t frames = hunk_bytes / kChdFrameBytes;
    const std::uint32_t sector_part = frames * kChdSectorBytes;
    scratch.resize(hunk_bytes);
    std::uint8_t* sectors = scratch.data();
    std::uint8_t* subs = scratch.data() + sector_part;
    reason = "damaged CHD hunk";
    std::uint32_t head = 0;
    std::uint32_t base_bytes = length;
    if (codec == kChdCodecCdFlac) {
        // 1. FLAC: the samples, then the sub-channel where they end.
        std::uint32_t used = 0;
        if (!decode_cdfl_samples(stored, length, sectors, sector_part, used)) {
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
    reason.clear();
    return true;
}
