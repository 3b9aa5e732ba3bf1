#include "tests/wave_check.h"

#include <cstdint>

namespace {

// Spelt out here rather than through the program's own little-endian
// helpers, so that a fault in those is not shared by writer and checker.
std::string le32_bytes(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

// The format chunk: size 16, PCM, 2 channels, 44100 Hz, 176400 bytes a
// second, 4 bytes a frame, 16 bits.
const std::string kFormatChunk("WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0", 28);

} // namespace

std::string wave_problem(const std::string& file, const std::string& data) {
    if (file.size() != 44 + data.size()) {
        return "the file has " + std::to_string(file.size()) + " bytes, not 44 + " + std::to_string(data.size());
    }
    const auto size = static_cast<std::uint32_t>(data.size());
    const std::string header = "RIFF" + le32_bytes(size + 36) + kFormatChunk + "data" + le32_bytes(size);
    for (std::size_t at = 0; at < 44; ++at) {
        if (file[at] != header[at]) {
            return "header byte " + std::to_string(at) + " differs";
        }
    }
    for (std::size_t at = 44; at < file.size(); ++at) {
        if (file[at] != data[at - 44]) {
            return "data byte " + std::to_string(at - 44) + " differs";
        }
    }
    return "";
}

std::string partial_wave_problem(const std::string& file, const std::string& track) {
    if (file.size() < 44) {
        return "the file has " + std::to_string(file.size()) + " bytes, less than a header";
    }
    const std::size_t data = file.size() - 44;
    if (data % 4 != 0) {
        return "the file holds " + std::to_string(data) + " bytes of data, not whole samples";
    }
    if (data > track.size()) {
        return "the file holds " + std::to_string(data) + " bytes of data, more than the track's " +
               std::to_string(track.size());
    }
    return wave_problem(file, track.substr(0, data));
}
