// The FLAC frames of a cdfl or flac hunk: 16-bit stereo at 44100 Hz with no
// stream header of their own. The decoder is given the STREAMINFO block
// chdman assumes ahead of them; in a cdfl hunk the sub-channel follows the
// last frame.
#include "platform/posix/image/chd/chd_file.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kStreamHeadBytes = 0x2a;

struct FlacHunk {
    std::uint8_t head[kStreamHeadBytes];
    const std::uint8_t* in;
    std::uint32_t in_bytes;
    std::uint64_t position; // in the head and `in` together
    std::uint8_t* out;
    std::uint32_t out_bytes;
    bool big_endian; // the order each sample's bytes go out in
    std::uint32_t written;
    std::uint64_t full_at; // the stream's byte after the frame that filled `out`, or 0
    bool failed;
};

// "fLaC", a last STREAMINFO block of 34 bytes: the block size, 44100 Hz, 2
// channels, 16 bits, the rest unknown. The block size is the frames' own:
// libFLAC counts a frame's first sample by it and fills what seems a gap
// with silence.
void make_stream_head(std::uint8_t* head, std::uint32_t block_size) {
    std::memset(head, 0, kStreamHeadBytes);
    std::memcpy(head, "fLaC", 4);
    head[4] = 0x80;
    head[7] = 0x22;
    head[8] = head[10] = static_cast<std::uint8_t>(block_size >> 8);
    head[9] = head[11] = static_cast<std::uint8_t>(block_size);
    const std::uint8_t rate_and_format[] = {0x0a, 0xc4, 0x42, 0xf0};
    std::memcpy(head + 0x12, rate_and_format, sizeof rate_and_format);
}

FLAC__StreamDecoderReadStatus on_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data) {
    auto& hunk = *static_cast<FlacHunk*>(data);
    std::size_t n = 0;
    while (n < *bytes && hunk.position < kStreamHeadBytes + std::uint64_t{hunk.in_bytes}) {
        // From the head, or from the stored bytes: as much as fits of either.
        const bool in_head = hunk.position < kStreamHeadBytes;
        const std::uint8_t* from = in_head ? hunk.head + hunk.position : hunk.in + (hunk.position - kStreamHeadBytes);
        const std::uint64_t left = in_head ? kStreamHeadBytes - hunk.position
                                           : kStreamHeadBytes + std::uint64_t{hunk.in_bytes} - hunk.position;
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, *bytes - n));
        std::memcpy(buffer + n, from, count);
        n += count;
        hunk.position += count;
    }
    *bytes = n;
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderTellStatus on_tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
    *offset = static_cast<FlacHunk*>(data)->position;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderWriteStatus on_write(const FLAC__StreamDecoder* decoder, const FLAC__Frame* frame,
                                        const FLAC__int32* const channels[], void* data) {
    auto& hunk = *static_cast<FlacHunk*>(data);
    if (hunk.written == hunk.out_bytes) {
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT; // what follows is the sub-channel
    }
    if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
        hunk.written + frame->header.blocksize * 4 > hunk.out_bytes) {
        hunk.failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    const int first_shift = hunk.big_endian ? 8 : 0;
    for (std::uint32_t i = 0; i < frame->header.blocksize; ++i) {
        for (int c = 0; c < 2; ++c) {
            const auto sample = static_cast<std::uint16_t>(channels[c][i]);
            hunk.out[hunk.written++] = static_cast<std::uint8_t>(sample >> first_shift);
            hunk.out[hunk.written++] = static_cast<std::uint8_t>(sample >> (8 - first_shift));
        }
    }
    // The sub-channel starts where the frame that fills the hunk ends:
    // libFLAC may go on past it within the same call.
    FLAC__uint64 position = 0;
    if (hunk.written == hunk.out_bytes && FLAC__stream_decoder_get_decode_position(decoder, &position)) {
        hunk.full_at = position;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void on_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
    static_cast<FlacHunk*>(data)->failed = true;
}

} // namespace

bool decode_chd_flac_samples(const std::uint8_t* in, std::uint32_t in_bytes, std::uint8_t* out, std::uint32_t out_bytes,
                             std::uint32_t largest_block, bool big_endian, std::uint32_t& used) {
    // The block size chdman picks: the samples of the hunk, halved down to the largest at most.
    std::uint32_t block_size = out_bytes / 4;
    while (block_size > largest_block) {
        block_size /= 2;
    }
    FlacHunk hunk{{}, in, in_bytes, 0, out, out_bytes, big_endian, 0, 0, false};
    make_stream_head(hunk.head, block_size);
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr) {
        return false;
    }
    bool whole = FLAC__stream_decoder_init_stream(decoder, on_read, nullptr, on_tell, nullptr, nullptr, on_write,
                                                  nullptr, on_error, &hunk) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    while (whole && !hunk.failed && hunk.written < out_bytes) {
        whole = FLAC__stream_decoder_process_single(decoder) &&
                FLAC__stream_decoder_get_state(decoder) != FLAC__STREAM_DECODER_END_OF_STREAM;
    }
    whole = !hunk.failed && hunk.written == out_bytes && hunk.full_at >= kStreamHeadBytes &&
            hunk.full_at <= kStreamHeadBytes + std::uint64_t{in_bytes};
    used = whole ? static_cast<std::uint32_t>(hunk.full_at - kStreamHeadBytes) : 0;
    FLAC__stream_decoder_delete(decoder);
    return whole;
}
