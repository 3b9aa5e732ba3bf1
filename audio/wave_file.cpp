#include "audio/audio.h"
#include "platform/platform.h"

namespace {

// The header goes out in three pieces: the RIFF chunk's head, the format
// chunk, the data chunk's head.
constexpr std::size_t kPieceOffsets[] = {0, 8, 36};
constexpr std::size_t kPieceLengths[] = {8, 28, 8};
static_assert(kPieceOffsets[2] + kPieceLengths[2] == sizeof(WaveHeader));

} // namespace

bool open_wave_file(const char* name, WaveFile& file) {
    file = WaveFile{open_output_file(name), nullptr};
    return file.stream != nullptr;
}

bool set_write_buffer(WaveFile& file) {
    void* memory = nullptr;
    if (DosAllocMem(&memory, kWriteBufferBytes, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
        return false;
    }
    if (std::setvbuf(file.stream, static_cast<char*>(memory), _IOFBF, kWriteBufferBytes) != 0) {
        DosFreeMem(memory);
        return false;
    }
    file.buffer = static_cast<char*>(memory);
    return true;
}

bool reserve_wave_header(WaveFile& file) {
    return std::fseek(file.stream, sizeof(WaveHeader), SEEK_SET) == 0;
}

bool write_wave_data(WaveFile& file, WaveHeader& header, const void* bytes, std::uint32_t n) {
    store_le32(header.data_size, load_le32(header.data_size) + n);
    return n == 0 || std::fwrite(bytes, 1, n, file.stream) == n;
}

bool rewrite_wave_data(WaveFile& file, std::uint64_t at, const void* bytes, std::uint32_t n) {
    const auto place = static_cast<long>(sizeof(WaveHeader) + at);
    return std::fseek(file.stream, place, SEEK_SET) == 0 && std::fwrite(bytes, 1, n, file.stream) == n &&
           std::fseek(file.stream, 0, SEEK_END) == 0;
}

bool finish_wave_file(WaveFile& file, WaveHeader& header) {
    store_le32(header.riff_size, load_le32(header.data_size) + 36);
    // Moving to the head writes out the data still in the buffer.
    bool written = std::fseek(file.stream, 0, SEEK_SET) == 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&header);
    for (std::size_t piece = 0; piece < 3 && written; ++piece) {
        written =
            std::fwrite(bytes + kPieceOffsets[piece], 1, kPieceLengths[piece], file.stream) == kPieceLengths[piece];
    }
    written = written && std::fflush(file.stream) == 0;
    release_wave_file();
    const bool closed = std::fclose(file.stream) == 0;
    if (file.buffer != nullptr) {
        DosFreeMem(file.buffer);
    }
    file = WaveFile{nullptr, nullptr};
    return written && closed;
}
