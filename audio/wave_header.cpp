#include "audio/audio.h"

#include <cstring>

void prepare_wave_header(WaveHeader& header) {
    std::memcpy(header.riff_id, "RIFF", 4);
    store_le32(header.riff_size, 0);
    std::memcpy(header.wave_id, "WAVE", 4);
    std::memcpy(header.fmt_id, "fmt ", 4);
    store_le32(header.fmt_size, 16);
    store_le16(header.format_tag, 1);
    store_le16(header.channels, 2);
    store_le32(header.sample_rate, 44100);
    store_le32(header.byte_rate, 176400);
    store_le16(header.bits_per_sample, 16);
    store_le16(header.block_align, static_cast<std::uint16_t>(load_le16(header.channels) * 2));
    std::memcpy(header.data_id, "data", 4);
    store_le32(header.data_size, 0);
}
