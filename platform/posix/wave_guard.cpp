// The WAV file being written, kept for the signals that end the process: its
// descriptor and its header, copied while nothing is at stake, so that the
// handler only measures the file and writes the header.
#include "platform/platform.h"
#include "platform/posix/ending_signals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace {

volatile std::sig_atomic_t guarded_fd = -1;
std::uint8_t header_bytes[WAVE_HEADER_BYTES];

} // namespace

void guard_wave_file(std::FILE* stream, const void* header) {
    guarded_fd = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(header_bytes, header, sizeof header_bytes);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guarded_fd = fileno(stream);
}

void release_wave_file() {
    guarded_fd = -1;
}

void finish_guarded_wave_file() {
    const int fd = guarded_fd;
    if (fd < 0) {
        return;
    }
    // What the write buffer still held is lost; what reached the file is
    // counted in whole samples, as the WAV's frames are 4 bytes.
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0) {
        return;
    }
    const off_t data = end > static_cast<off_t>(WAVE_HEADER_BYTES) ? (end - WAVE_HEADER_BYTES) / 4 * 4 : 0;
    store_le32(header_bytes + WAVE_DATA_SIZE_AT, static_cast<std::uint32_t>(data));
    store_le32(header_bytes + WAVE_RIFF_SIZE_AT, static_cast<std::uint32_t>(data + WAVE_HEADER_BYTES - 8));
    // Nothing is left to do if this fails: the process ends either way.
    if (pwrite(fd, header_bytes, sizeof header_bytes, 0) < 0) {
        return;
    }
}
