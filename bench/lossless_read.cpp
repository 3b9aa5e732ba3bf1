// korvex-lossless-read: copies disc sectors [FIRST, END) of a FLAC or
// WavPack file as raw 16-bit stereo samples, through the drive layer's
// decoder in passes of 27 sectors as a track copy reads them, for the
// lossless benchmark.
//
//   korvex-lossless-read FILE FIRST END OUT [CORRECTION_FILE]
#include "platform/posix/audio_file/audio_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: korvex-lossless-read FILE FIRST END OUT [CORRECTION_FILE]\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    const int correction_fd = argc == 6 ? open(argv[5], O_RDONLY | O_CLOEXEC) : -1;
    std::FILE* out = std::fopen(argv[4], "wb");
    if (fd < 0 || out == nullptr) {
        std::perror(fd < 0 ? argv[1] : argv[4]);
        return 1;
    }
    LosslessFile file;
    std::string reason;
    APIRET status = open_lossless_file(fd, correction_fd, file, reason);
    if (status != NO_ERROR) {
        std::fprintf(stderr, "%s: %s (status %u)\n", argv[1], reason.c_str(), status);
        return 1;
    }
    const std::int64_t first = std::atoll(argv[2]);
    const std::int64_t end = std::atoll(argv[3]);
    std::vector<std::uint8_t> buffer(CDROM_MAX_SECTORS_PER_READ * CDROM_RAW_SECTOR_BYTES);
    for (std::int64_t sector = first; sector < end && status == NO_ERROR; sector += CDROM_MAX_SECTORS_PER_READ) {
        const std::int64_t count = std::min<std::int64_t>(CDROM_MAX_SECTORS_PER_READ, end - sector);
        const auto bytes = static_cast<std::uint32_t>(count * CDROM_RAW_SECTOR_BYTES);
        status = read_lossless_bytes(file, sector * CDROM_RAW_SECTOR_BYTES, bytes, buffer.data());
        if (status == NO_ERROR && std::fwrite(buffer.data(), 1, bytes, out) != bytes) {
            std::perror(argv[4]);
            return 1;
        }
    }
    close_lossless_file(file);
    if (status != NO_ERROR || std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: read failed with status %u\n", argv[1], status);
        return 1;
    }
    return 0;
}
