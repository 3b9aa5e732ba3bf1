// The codecs of a CHD hunk: deflate, LZMA and zstd, each into exactly the
// bytes asked, and a hunk by its codec, a generic one over the whole hunk
// (as chdman's createcd -c zlib, lzma, huff, flac or zstd writes it) or a CD
// one through its framing.
#include "platform/posix/image/chd/chd_bits.h"
#include "platform/posix/image/chd/chd_file.h"

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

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

bool unzstd_exactly(const std::uint8_t* in, std::uint32_t in_bytes, std::uint8_t* out, std::uint32_t out_bytes) {
    ZSTD_DCtx* context = ZSTD_createDCtx();
    if (context == nullptr) {
        return false;
    }
    ZSTD_inBuffer input{in, in_bytes, 0};
    ZSTD_outBuffer output{out, out_bytes, 0};
    bool failed = false;
    while (!failed && input.pos < input.size && output.pos < output.size) {
        const std::size_t before = input.pos + output.pos;
        failed = ZSTD_isError(ZSTD_decompressStream(context, &output, &input)) != 0 || input.pos + output.pos == before;
    }
    ZSTD_freeDCtx(context);
    return !failed && output.pos == output.size;
}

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

bool decode_chd_hunk(std::uint32_t codec, const std::uint8_t* stored, std::uint32_t length, std::uint8_t* hunk,
                     std::uint32_t hunk_bytes, std::vector<std::uint8_t>& scratch) {
    std::uint32_t used = 0;
    switch (codec) {
    case kChdCodecZlib:
        return inflate_exactly(stored, length, hunk, hunk_bytes);
    case kChdCodecLzma:
        return unlzma_exactly(stored, length, hunk, hunk_bytes);
    case kChdCodecZstd:
        return unzstd_exactly(stored, length, hunk, hunk_bytes);
    case kChdCodecHuffman:
        return decode_chd_huffman_bytes(stored, length, hunk, hunk_bytes);
    case kChdCodecFlac:
        // "B" or "L": the byte order the hunk's samples are taken in, then
        // FLAC frames in blocks of at most 2048 samples.
        return length > 1 && (stored[0] == 'B' || stored[0] == 'L') &&
               decode_chd_flac_samples(stored + 1, length - 1, hunk, hunk_bytes, 2048, stored[0] == 'B', used);
    default:
        return decode_cd_hunk(codec, stored, length, hunk, hunk_bytes, scratch);
    }
}
