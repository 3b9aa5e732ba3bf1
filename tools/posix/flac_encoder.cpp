// FLAC files through libFLAC's stream encoder, with a seek table of a point
// every ten seconds, as files made by common encoders have.
#include "tools/posix/lossless_encoder.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <cstdio>

struct FlacEncoder {
    FLAC__StreamEncoder* encoder = nullptr;
    FLAC__StreamMetadata* seek_table = nullptr;
    std::FILE* file = nullptr; // written by our callback when no length is given
};

namespace {

constexpr unsigned kSeekPointSeconds = 10;
constexpr unsigned kCompressionLevel = 5;

// With no way back to the start, the encoder leaves the stream's length (and
// its MD5 signature) at zero: a file as a stream written to a pipe is.
FLAC__StreamEncoderWriteStatus write_forward(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                             uint32_t, uint32_t, void* data) {
    return std::fwrite(buffer, 1, bytes, static_cast<std::FILE*>(data)) == bytes
               ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
               : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

} // namespace

bool open_flac_encoder(const EncodedShape& shape, const std::string& path, std::int64_t samples,
                       LosslessEncoder& encoder) {
    encoder.flac = new FlacEncoder;
    FlacEncoder& flac = *encoder.flac;
    flac.encoder = FLAC__stream_encoder_new();
    if (flac.encoder == nullptr) {
        std::fprintf(stderr, "%s: no FLAC encoder\n", path.c_str());
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    FLAC__stream_encoder_set_channels(flac.encoder, shape.channels);
    FLAC__stream_encoder_set_bits_per_sample(flac.encoder, shape.bits);
    FLAC__stream_encoder_set_sample_rate(flac.encoder, shape.rate);
    FLAC__stream_encoder_set_compression_level(flac.encoder, kCompressionLevel);
    FLAC__StreamEncoderInitStatus status;
    if (shape.length_given) {
        FLAC__stream_encoder_set_total_samples_estimate(flac.encoder, static_cast<FLAC__uint64>(samples));
        flac.seek_table = FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
        if (flac.seek_table == nullptr ||
            !FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(
                flac.seek_table, kSeekPointSeconds * shape.rate, static_cast<FLAC__uint64>(samples)) ||
            !FLAC__stream_encoder_set_metadata(flac.encoder, &flac.seek_table, 1)) {
            std::fprintf(stderr, "%s: no seek table\n", path.c_str());
            std::fclose(file);
            return false;
        }
        status = FLAC__stream_encoder_init_FILE(flac.encoder, file, nullptr, nullptr); // closes the file
    } else {
        flac.file = file;
        status = FLAC__stream_encoder_init_stream(flac.encoder, write_forward, nullptr, nullptr, nullptr, file);
    }
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), FLAC__StreamEncoderInitStatusString[status]);
        return false;
    }
    return true;
}

bool encode_flac_samples(LosslessEncoder& encoder, const std::int32_t* samples, std::uint32_t count) {
    return FLAC__stream_encoder_process_interleaved(encoder.flac->encoder, samples, count);
}

bool close_flac_encoder(LosslessEncoder& encoder) {
    FlacEncoder& flac = *encoder.flac;
    bool closed = flac.encoder != nullptr && FLAC__stream_encoder_finish(flac.encoder);
    if (flac.file != nullptr) {
        closed = std::fclose(flac.file) == 0 && closed;
    }
    if (flac.encoder != nullptr) {
        FLAC__stream_encoder_delete(flac.encoder);
    }
    if (flac.seek_table != nullptr) {
        FLAC__metadata_object_delete(flac.seek_table);
    }
    delete encoder.flac;
    encoder.flac = nullptr;
    return closed;
}
