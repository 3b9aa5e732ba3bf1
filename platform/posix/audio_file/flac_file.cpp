// FLAC files decoded through libFLAC's stream decoder, reading the file
// through our descriptor. The samples of the last frame decoded are kept as
// 16-bit little-endian stereo; a read takes from them and decodes on.
#include "platform/posix/audio_file/audio_file_parts.h"
#include "platform/posix/model/whole_read.h"

#include <FLAC/stream_decoder.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

struct FlacDecoder {
    FLAC__StreamDecoder* decoder = nullptr;
    bool started = false; // initialised and past the metadata
    int fd = -1;
    // The stream as libFLAC sees it: from "fLaC" on, past an ID3v2 tag (which
    // libFLAC passes over itself, but not one with a footer).
    std::int64_t start = 0;
    std::int64_t file_bytes = 0; // from `start` on
    std::int64_t position = 0;   // the byte the next read callback reads, from `start` on
    bool got_stream_info = false;
    unsigned channels = 0;
    unsigned bits = 0;
    unsigned rate = 0;
    unsigned max_block_samples = 0;
    std::uint32_t max_frame_bytes = 0; // 0: not given
    std::int64_t total_samples = 0;
    // The frame last decoded (from a seek, its part from the target on), in
    // a buffer of the largest frame the stream says it holds.
    KeptSamples frame;
    bool frame_delivered = false;     // during one decoding step
    std::int64_t expected_sample = 0; // where the next frame must begin
    bool seeking = false;
    bool probing = false;         // looking for the end of the last frame, at the open
    std::int64_t frames_end = -1; // what probing found: the sample after the last whole frame
    bool frames_unfit = false;    // and whether a frame there is larger or of another format than the stream
    bool damaged = false;         // an error reported, or a frame out of place
    bool read_failed = false;
};

namespace {

FLAC__StreamDecoderReadStatus read_file(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data) {
    FlacDecoder& flac = *static_cast<FlacDecoder*>(data);
    const std::int64_t got = read_upto(flac.fd, buffer, *bytes, flac.start + flac.position);
    if (got < 0) {
        flac.read_failed = true;
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    *bytes = static_cast<size_t>(got);
    flac.position += got;
    return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus seek_file(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data) {
    FlacDecoder& flac = *static_cast<FlacDecoder*>(data);
    if (offset > static_cast<FLAC__uint64>(flac.file_bytes)) {
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }
    flac.position = static_cast<std::int64_t>(offset);
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus tell_file(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
    *offset = static_cast<FLAC__uint64>(static_cast<FlacDecoder*>(data)->position);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus length_of_file(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data) {
    *length = static_cast<FLAC__uint64>(static_cast<FlacDecoder*>(data)->file_bytes);
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool at_end_of_file(const FLAC__StreamDecoder*, void* data) {
    const FlacDecoder& flac = *static_cast<FlacDecoder*>(data);
    return flac.position >= flac.file_bytes;
}

// Keeps a frame that begins where the next one must, in the format of the
// stream, no larger than it says its frames are, and inside its length;
// anything else marks the stream damaged.
FLAC__StreamDecoderWriteStatus keep_frame(const FLAC__StreamDecoder* decoder, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* data) {
    FlacDecoder& flac = *static_cast<FlacDecoder*>(data);
    const FLAC__FrameHeader& header = frame->header;
    const auto first = static_cast<std::int64_t>(header.number.sample_number);
    if (flac.probing) {
        // A frame whose CRC fails (which libFLAC may hand on, as silence) is
        // no whole frame; one that does not fit the stream makes it damaged.
        if (header.channels != flac.channels || header.bits_per_sample != flac.bits ||
            header.blocksize > flac.max_block_samples) {
            flac.frames_unfit = true;
        } else if (!flac.damaged && header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER) {
            flac.frames_end = first + header.blocksize;
        }
        flac.damaged = false;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    // A seek hands on its frame from the target on; the decoder still has
    // the whole frame's block size.
    const unsigned whole_block = std::max(header.blocksize, FLAC__stream_decoder_get_blocksize(decoder));
    if (flac.damaged || header.number_type != FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER || first != flac.expected_sample ||
        header.channels != flac.channels || header.bits_per_sample != flac.bits ||
        whole_block > flac.max_block_samples || first + header.blocksize > flac.total_samples) {
        flac.damaged = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    store_cd_samples(buffer[0], buffer[1], 1, header.blocksize, flac.frame.bytes.data());
    flac.frame.first = first;
    flac.frame.samples = header.blocksize;
    flac.frame_delivered = true;
    flac.expected_sample = first + header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void keep_stream_info(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data) {
    FlacDecoder& flac = *static_cast<FlacDecoder*>(data);
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) {
        return;
    }
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    flac.got_stream_info = true;
    flac.channels = info.channels;
    flac.bits = info.bits_per_sample;
    flac.rate = info.sample_rate;
    flac.max_block_samples = info.max_blocksize;
    flac.max_frame_bytes = info.max_framesize;
    flac.total_samples = static_cast<std::int64_t>(info.total_samples);
}

// While a seek or the probe at the open searches the file it may land
// between frames, which libFLAC reports as lost sync; only a frame that
// fails its CRC is damage then.
void note_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data) {
    FlacDecoder& flac = *static_cast<FlacDecoder*>(data);
    if (!(flac.seeking || flac.probing) || status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH) {
        flac.damaged = true;
    }
}

// Initialises the decoder and reads the metadata, leaving it before the
// first frame.
bool start_decoder(FlacDecoder& flac) {
    flac.position = 0;
    flac.frame.samples = 0;
    flac.frame.first = 0;
    flac.expected_sample = 0;
    flac.damaged = flac.read_failed = false;
    FLAC__stream_decoder_set_md5_checking(flac.decoder, true);
    if (FLAC__stream_decoder_init_stream(flac.decoder, read_file, seek_file, tell_file, length_of_file, at_end_of_file,
                                         keep_frame, keep_stream_info, note_error,
                                         &flac) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        return false;
    }
    flac.started = FLAC__stream_decoder_process_until_end_of_metadata(flac.decoder) && !flac.damaged &&
                   !flac.read_failed && flac.got_stream_info;
    return flac.started;
}

void stop_decoder(FlacDecoder& flac) {
    if (flac.started) {
        FLAC__stream_decoder_finish(flac.decoder);
        flac.started = false;
    }
}

APIRET failure_of(const FlacDecoder& flac) {
    return flac.read_failed ? ERROR_READ_FAULT : ERROR_CRC;
}

// Decodes the frame that follows the one kept. When that frame ends the
// stream the decoder is finished, which compares the MD5 signature of the
// stream if every frame was decoded in order: a seek turns that check off.
APIRET decode_next_frame(LosslessFile& file) {
    FlacDecoder& flac = *file.flac;
    flac.frame_delivered = false;
    const bool decoded = FLAC__stream_decoder_process_single(flac.decoder);
    if (!decoded || flac.damaged || flac.read_failed || !flac.frame_delivered) {
        return failure_of(flac); // a frame missing at the end: the file is cut short
    }
    if (flac.frame.first + flac.frame.samples == flac.total_samples) {
        flac.started = false;
        if (!FLAC__stream_decoder_finish(flac.decoder)) {
            return ERROR_CRC;
        }
    }
    return NO_ERROR;
}

// Seeks to `sample`, whose frame libFLAC then delivers from that sample on.
APIRET seek_to(LosslessFile& file, std::int64_t sample) {
    FlacDecoder& flac = *file.flac;
    ++file.seeks;
    if (!flac.started || flac.damaged ||
        FLAC__stream_decoder_get_state(flac.decoder) > FLAC__STREAM_DECODER_END_OF_STREAM) {
        stop_decoder(flac);
        if (!start_decoder(flac)) {
            return failure_of(flac);
        }
    }
    flac.frame_delivered = false;
    flac.expected_sample = sample;
    flac.seeking = true;
    const bool sought = FLAC__stream_decoder_seek_absolute(flac.decoder, static_cast<FLAC__uint64>(sample));
    flac.seeking = false;
    if (!sought || flac.damaged || flac.read_failed || !flac.frame_delivered) {
        flac.damaged = true; // the decoder is in no known place: start again next time
        return failure_of(flac);
    }
    return NO_ERROR;
}

// Decodes from byte `from` of the file to its end, after the metadata;
// frames_end becomes the end of the last whole frame there, or -1.
bool probe_frames_from(FlacDecoder& flac, std::int64_t from) {
    if (!FLAC__stream_decoder_flush(flac.decoder)) {
        return false;
    }
    flac.position = from;
    flac.frames_end = -1;
    flac.probing = true;
    // A frame at a time: an error reported counts against that frame alone.
    while (FLAC__stream_decoder_get_state(flac.decoder) < FLAC__STREAM_DECODER_END_OF_STREAM) {
        flac.damaged = false;
        if (!FLAC__stream_decoder_process_single(flac.decoder)) {
            break;
        }
    }
    flac.probing = false;
    return !flac.read_failed;
}

// The samples the file's frames hold: the end of its last frame, found by
// decoding the last bytes of the file, as many as the largest frame the
// stream says it has, and more where no whole frame is found in them. The
// decoder is started again for the reads.
APIRET samples_in_frames(FlacDecoder& flac, std::int64_t& samples) {
    FLAC__uint64 frames_at = 0;
    if (!FLAC__stream_decoder_get_decode_position(flac.decoder, &frames_at)) {
        return ERROR_READ_FAULT;
    }
    // Where the stream gives no largest frame: its largest block, at twice
    // the bytes of its samples; and never less than a few frames' headers.
    constexpr std::int64_t kLeastWindow = 4096;
    std::int64_t window =
        std::max(kLeastWindow, flac.max_frame_bytes != 0 ? std::int64_t{flac.max_frame_bytes}
                                                         : std::int64_t{flac.max_block_samples} * flac.channels * 4);
    for (;;) {
        const std::int64_t from = std::max(static_cast<std::int64_t>(frames_at), flac.file_bytes - window);
        if (!probe_frames_from(flac, from)) {
            return ERROR_READ_FAULT;
        }
        if (flac.frames_end >= 0 || flac.frames_unfit || from == static_cast<std::int64_t>(frames_at)) {
            break;
        }
        window *= 2;
    }
    samples = flac.frames_end < 0 ? 0 : flac.frames_end;
    stop_decoder(flac);
    return start_decoder(flac) ? NO_ERROR : failure_of(flac);
}

} // namespace

APIRET open_flac_file(LosslessFile& file, std::string& reason) {
    struct stat info;
    if (fstat(file.fd, &info) != 0) {
        return ERROR_READ_FAULT;
    }
    file.flac = new FlacDecoder;
    FlacDecoder& flac = *file.flac;
    flac.fd = file.fd;
    flac.start = id3_tag_bytes(file.fd); // lossless_format_of found "fLaC" after it
    flac.file_bytes = info.st_size - flac.start;
    flac.decoder = FLAC__stream_decoder_new();
    if (flac.decoder == nullptr) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (!start_decoder(flac)) {
        if (flac.read_failed) {
            return ERROR_READ_FAULT;
        }
        reason = "is a damaged FLAC file";
        return ERROR_BAD_FORMAT;
    }
    reason = refusal_of_shape(flac.channels, flac.bits, flac.rate);
    if (!reason.empty()) {
        return ERROR_BAD_FORMAT;
    }
    // A file cut short, or with a wrong total, would list sectors it does
    // not hold. One of no given length (0) open_lossless_file refuses.
    std::int64_t held = 0;
    const APIRET counted = flac.total_samples == 0 ? NO_ERROR : samples_in_frames(flac, held);
    if (counted != NO_ERROR) {
        return counted;
    }
    if (flac.frames_unfit) {
        reason = "is a damaged FLAC file";
        return ERROR_BAD_FORMAT;
    }
    if (flac.total_samples != 0 && held != flac.total_samples) {
        reason = "claims " + std::to_string(flac.total_samples) + " samples, its frames hold " + std::to_string(held);
        return ERROR_BAD_FORMAT;
    }
    file.total_bytes = flac.total_samples * CD_BYTES_PER_SAMPLE;
    flac.frame.bytes.resize(std::size_t{flac.max_block_samples} * CD_BYTES_PER_SAMPLE);
    return NO_ERROR;
}

APIRET read_flac_samples(LosslessFile& file, std::int64_t& sample, std::uint32_t samples, std::uint8_t* out) {
    FlacDecoder& flac = *file.flac;
    while (samples > 0) {
        if (take_kept_samples(flac.frame, sample, samples, out)) {
            continue;
        }
        const bool follows_on = sample == flac.frame.first + flac.frame.samples && flac.started && !flac.damaged;
        const APIRET status = follows_on ? decode_next_frame(file) : seek_to(file, sample);
        if (status != NO_ERROR) {
            flac.frame.samples = 0; // what is kept may be part of the damage
            flac.damaged = true;
            return status;
        }
    }
    return NO_ERROR;
}

void close_flac_file(LosslessFile& file) {
    if (file.flac == nullptr) {
        return;
    }
    if (file.flac->decoder != nullptr) {
        stop_decoder(*file.flac);
        FLAC__stream_decoder_delete(file.flac->decoder);
    }
    delete file.flac;
    file.flac = nullptr;
}
