// korvex-checksum-speed: times the figures of a verified copy over 60
// minutes of audio taken 27 sectors a pass, as a copy feeds them: the CRC
// (slicing by 8) against a byte-at-a-time CRC of the same table, and the
// AccurateRip sums. Prints MB/s of each; both CRCs must agree.
//
//   korvex-checksum-speed [ROUNDS]     (default 7; the median is printed)
#include "audio/checksums/copy_checksums.h"
#include "platform/disc_arithmetic.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kPass = 27 * CDROM_RAW_SECTOR_BYTES;

// The plain one-table CRC, the pace the slicing has to beat.
struct ByteTable {
    std::uint32_t entries[256];
};

ByteTable make_byte_table() {
    ByteTable table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t c = byte;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1) != 0 ? c >> 1 ^ 0xEDB88320u : c >> 1;
        }
        table.entries[byte] = c;
    }
    return table;
}

std::uint32_t bytewise_crc(const ByteTable& table, std::uint32_t crc, const std::uint8_t* bytes, std::size_t n) {
    std::uint32_t c = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        c = table.entries[(c ^ bytes[i]) & 0xFF] ^ c >> 8;
    }
    return ~c;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    // 60 minutes of noise-like audio: 270000 sectors.
    std::vector<std::uint8_t> audio(270000 * CDROM_RAW_SECTOR_BYTES);
    std::uint32_t state = 1;
    for (auto& byte : audio) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    const ByteTable table = make_byte_table();
    std::vector<double> sliced, bytewise, accuraterip;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        std::uint32_t crc = 0;
        for (std::size_t at = 0; at < audio.size(); at += kPass) {
            crc = crc32_update(crc, audio.data() + at, static_cast<std::uint32_t>(std::min(kPass, audio.size() - at)));
        }
        sliced.push_back(seconds_since(start));

        start = std::chrono::steady_clock::now();
        std::uint32_t reference = 0;
        for (std::size_t at = 0; at < audio.size(); at += kPass) {
            reference = bytewise_crc(table, reference, audio.data() + at, std::min(kPass, audio.size() - at));
        }
        bytewise.push_back(seconds_since(start));
        if (crc != reference) {
            std::fprintf(stderr, "the CRCs differ: %08X against %08X\n", crc, reference);
            return 1;
        }

        start = std::chrono::steady_clock::now();
        AccurateRipSums sums =
            accuraterip_start(static_cast<std::uint32_t>(audio.size() / CD_BYTES_PER_SAMPLE), true, true);
        for (std::size_t at = 0; at < audio.size(); at += kPass) {
            accuraterip_add(sums, static_cast<std::uint32_t>(at / CD_BYTES_PER_SAMPLE), audio.data() + at,
                            static_cast<std::uint32_t>(std::min(kPass, audio.size() - at)));
        }
        accuraterip.push_back(seconds_since(start));
        std::fprintf(stderr, "round %d: CRC %08X, AccurateRip v1 %08X, v2 %08X\n", round + 1, crc, sums.v1, sums.v2);
    }
    const double megabytes = static_cast<double>(audio.size()) / 1e6;
    std::printf("CRC-32, slicing by 8   %8.0f MB/s\n", megabytes / median(sliced));
    std::printf("CRC-32, byte at a time %8.0f MB/s\n", megabytes / median(bytewise));
    std::printf("AccurateRip v1 and v2  %8.0f MB/s\n", megabytes / median(accuraterip));
    return 0;
}
