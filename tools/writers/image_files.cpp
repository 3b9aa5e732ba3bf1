#include "tools/writers/image_files.h"

#include "platform/disc_arithmetic.h"
#include "tools/sectors/sector_fill.h"
#include "tools/sectors/wave_header_bytes.h"

#include <cstdio>

namespace {

bool write_wave_header(std::FILE* file, std::uint32_t data_bytes) {
    std::uint8_t header[kWaveHeaderBytes];
    fill_wave_header(header, 2, kCdSampleRate, 16, data_bytes);
    return std::fwrite(header, sizeof header, 1, file) == 1;
}

// Encodes disc sectors [first, end) of the tracks into one FLAC or WavPack file.
bool write_encoded_file(const Options& options, const std::vector<TrackPlace>& places, const std::string& path,
                        std::int32_t first, std::int32_t end) {
    const std::int64_t sectors = sectors_in_files(places, first, end);
    LosslessEncoder encoder;
    bool written = open_encoder(options.codec, options.shape, path, sectors * CD_SAMPLES_PER_SECTOR, encoder);
    std::uint8_t sector[CDROM_RAW_SECTOR_BYTES];
    std::size_t t = 0;
    for (std::int32_t address = first; address < end && written; ++address) {
        if (in_file(places, address, t)) {
            fill_sector(options, t, places[t], address, sector);
            written = encode_sector(encoder, sector);
        }
    }
    if (!close_encoder(encoder) || !written) {
        std::fprintf(stderr, "%s: could not be encoded\n", path.c_str());
        return false;
    }
    return true;
}

bool write_to(const std::string& path, const std::string& text, const char* mode) {
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

bool write_file(const Options& options, const std::vector<TrackPlace>& places, const std::string& path,
                std::int32_t first, std::int32_t end) {
    if (options.lossless) {
        return write_encoded_file(options, places, path, first, end);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const auto data_bytes = static_cast<std::uint32_t>(sectors_in_files(places, first, end) * CDROM_RAW_SECTOR_BYTES);
    bool written = !options.wav || write_wave_header(file, data_bytes);
    std::uint8_t sector[CDROM_RAW_SECTOR_BYTES];
    std::size_t t = 0;
    for (std::int32_t address = first; address < end && written; ++address) {
        if (in_file(places, address, t)) {
            fill_sector(options, t, places[t], address, sector);
            written = std::fwrite(sector, sizeof sector, 1, file) == 1;
        }
    }
    if (std::fclose(file) != 0 || !written) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

bool write_files(const Options& options, const std::vector<TrackPlace>& places) {
    if (!options.split) {
        return write_file(options, places, track_file(options, 0), 0, places.back().end);
    }
    for (std::size_t t = 0; t < places.size(); ++t) {
        const std::int32_t gap = options.gaps_after ? 0 : options.index0; // the INDEX 00 part a file begins with
        const std::int32_t first = t > 0 ? places[t].start - gap : 0;
        const std::int32_t end = t + 1 < places.size() ? places[t + 1].start - gap : places[t].end;
        if (!write_file(options, places, track_file(options, t), first, end)) {
            return false;
        }
    }
    return true;
}

bool write_text(const std::string& path, const std::string& text) {
    return write_to(path, text, "w");
}

bool append_text(const std::string& path, const std::string& text) {
    return write_to(path, text, "ab");
}
