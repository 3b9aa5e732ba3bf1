#include "tools/writers/cd_text_packs.h"

#include "platform/big_endian.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kPackBytes = 18;
constexpr int kTextBytes = 12;
constexpr int kFirstType = 0x80;
constexpr int kSizeInformation = 0x8F;

struct Pack {
    std::uint8_t bytes[kPackBytes];
};

// x^16 + x^12 + x^5 + 1 from zero, inverted.
std::uint16_t pack_crc(const std::uint8_t* bytes, int length) {
    std::uint16_t crc = 0;
    for (int i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? crc << 1 ^ 0x1021 : crc << 1);
        }
    }
    return static_cast<std::uint16_t>(~crc);
}

void add_field_packs(const std::vector<TextEntry>& text, int field, int last_track, std::vector<Pack>& packs) {
    std::string run;
    std::vector<int> track_at; // the track of each of run's bytes
    std::vector<int> place_at; // where in its string each byte lies
    for (int track = 0; track <= last_track; ++track) {
        for (const TextEntry& entry : text) {
            if (entry.field != field || entry.track != track) {
                continue;
            }
            for (std::size_t i = 0; i <= entry.text.size(); ++i) {
                run.push_back(i < entry.text.size() ? entry.text[i] : '\0');
                track_at.push_back(track);
                place_at.push_back(static_cast<int>(i));
            }
        }
    }
    for (std::size_t from = 0; from < run.size(); from += kTextBytes) {
        Pack pack{};
        pack.bytes[0] = static_cast<std::uint8_t>(kFirstType + field);
        pack.bytes[1] = static_cast<std::uint8_t>(track_at[from]);
        pack.bytes[2] = static_cast<std::uint8_t>(packs.size());
        pack.bytes[3] = static_cast<std::uint8_t>(place_at[from] < 15 ? place_at[from] : 15);
        const std::size_t n = run.size() - from < kTextBytes ? run.size() - from : kTextBytes;
        std::memcpy(pack.bytes + 4, run.data() + from, n);
        packs.push_back(pack);
    }
}

// Character code ISO-8859-1, the first and last track, the packs of each
// type, the last sequence number of block 0, its language English.
void add_size_packs(int last_track, std::vector<Pack>& packs) {
    std::uint8_t info[3 * kTextBytes] = {};
    info[1] = 1;
    info[2] = static_cast<std::uint8_t>(last_track);
    for (const Pack& pack : packs) {
        ++info[4 + (pack.bytes[0] & 0x0F)];
    }
    info[4 + (kSizeInformation & 0x0F)] = 3;
    info[20] = static_cast<std::uint8_t>(packs.size() + 2);
    info[28] = 0x09;
    const std::size_t sequence = packs.size();
    for (int i = 0; i < 3; ++i) {
        Pack pack{};
        pack.bytes[0] = kSizeInformation;
        pack.bytes[1] = static_cast<std::uint8_t>(i);
        pack.bytes[2] = static_cast<std::uint8_t>(sequence + static_cast<std::size_t>(i));
        std::memcpy(pack.bytes + 4, info + i * kTextBytes, kTextBytes);
        packs.push_back(pack);
    }
}

} // namespace

std::string cd_text_packs(const std::vector<TextEntry>& text, int last_track) {
    std::vector<Pack> packs;
    for (int field = 0; field < 6; ++field) {
        add_field_packs(text, field, last_track, packs);
    }
    if (packs.empty()) {
        return "";
    }
    add_size_packs(last_track, packs);
    std::string bytes;
    for (Pack& pack : packs) {
        store_be16(pack.bytes + 16, pack_crc(pack.bytes, 16));
        bytes.append(reinterpret_cast<const char*>(pack.bytes), kPackBytes);
    }
    return bytes;
}
