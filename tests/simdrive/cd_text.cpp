// simdrive's READ TOC/PMA/ATIP format 5: the description's CD-TEXT as the
// lead-in's 18-byte packs of block 0, each text type's strings (disc, then
// track by track, each ended by a zero) run on across packs of 12 text
// bytes, then three size-information packs (type 0x8F), each pack with its
// CRC-16 inverted in its last two bytes.
#include "tests/simdrive/simdrive.h"

#include "platform/big_endian.h"

#include <cstring>

namespace simdrive {

namespace {

constexpr int kPackBytes = 18;
constexpr int kTextBytes = 12;
constexpr int kSizeInformation = 0x8F;

struct Pack {
    std::uint8_t bytes[kPackBytes];
};

// The packs of one text type: its strings laid end to end, from the first
// of the disc and tracks that has one to the last, an empty string for
// each between them that has none (the strings are counted track by track).
void add_type_packs(int type, std::vector<Pack>& packs) {
    std::string run;
    std::vector<int> track_at; // the track of each of run's bytes
    std::vector<int> place_at; // where in its string each byte lies
    int last_given = -1;
    for (const CdText& entry : disc.cd_text) {
        if (entry.pack_type == type && entry.track > last_given) {
            last_given = entry.track;
        }
    }
    for (int track = 0; track <= last_given && track <= disc.last_track; ++track) {
        std::string text;
        bool given = false;
        for (const CdText& entry : disc.cd_text) {
            if (entry.pack_type == type && entry.track == track) {
                text = entry.text;
                given = true;
            }
        }
        if (!given && run.empty()) {
            continue;
        }
        for (std::size_t i = 0; i <= text.size(); ++i) {
            run.push_back(i < text.size() ? text[i] : '\0');
            track_at.push_back(track);
            place_at.push_back(static_cast<int>(i));
        }
    }
    for (std::size_t from = 0; from < run.size(); from += kTextBytes) {
        Pack pack{};
        pack.bytes[0] = static_cast<std::uint8_t>(type);
        pack.bytes[1] = static_cast<std::uint8_t>(track_at[from]);
        pack.bytes[2] = static_cast<std::uint8_t>(packs.size());
        pack.bytes[3] = static_cast<std::uint8_t>(place_at[from] < 15 ? place_at[from] : 15); // block 0
        const std::size_t n = run.size() - from < kTextBytes ? run.size() - from : kTextBytes;
        std::memcpy(pack.bytes + 4, run.data() + from, n);
        packs.push_back(pack);
    }
}

// The three size-information packs: character code ISO-8859-1, the first and
// last track, the packs of each type, the last sequence number of block 0,
// its language English.
void add_size_packs(std::vector<Pack>& packs) {
    std::uint8_t info[3 * kTextBytes] = {};
    info[0] = 0x00;
    info[1] = static_cast<std::uint8_t>(disc.first_track);
    info[2] = static_cast<std::uint8_t>(disc.last_track);
    for (const Pack& pack : packs) {
        ++info[4 + (pack.bytes[0] & 0x0F)];
    }
    info[4 + (kSizeInformation & 0x0F)] = 3;
    info[20] = static_cast<std::uint8_t>(packs.size() + 2);
    info[28] = 0x09;
    for (int i = 0; i < 3; ++i) {
        Pack pack{};
        pack.bytes[0] = kSizeInformation;
        pack.bytes[1] = static_cast<std::uint8_t>(i);
        pack.bytes[2] = static_cast<std::uint8_t>(packs.size());
        std::memcpy(pack.bytes + 4, info + i * kTextBytes, kTextBytes);
        packs.push_back(pack);
    }
}

} // namespace

Sense read_cd_text(Transfer& io) {
    if (disc.no_cd_text) {
        return Sense{5, 0x24, 0x00};
    }
    std::vector<Pack> packs;
    for (int type = 0x80; type <= 0x85; ++type) {
        add_type_packs(type, packs);
    }
    if (!packs.empty()) {
        add_size_packs(packs);
    }
    std::vector<std::uint8_t> data(4);
    for (std::size_t i = 0; i < packs.size(); ++i) {
        Pack& pack = packs[i];
        store_be16(pack.bytes + 16, sub_channel_crc(pack.bytes, 16));
        for (int bad : disc.bad_packs) {
            if (bad == static_cast<int>(i)) {
                pack.bytes[17] ^= 0x01;
            }
        }
        data.insert(data.end(), pack.bytes, pack.bytes + kPackBytes);
    }
    store_be16(data.data(), static_cast<std::uint16_t>(data.size() - 2));
    const std::uint32_t n = io.length < data.size() ? io.length : static_cast<std::uint32_t>(data.size());
    std::memcpy(io.buffer, data.data(), n);
    io.moved = n;
    return kGood;
}

} // namespace simdrive
