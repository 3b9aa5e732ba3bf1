// simdrive's sub-channel Q of each sector, as the disc's frames carry it:
// position frames (control, ADR 1, track, index, relative time counting down
// through a pause, absolute time, all BCD) with the CRC-16 over their first
// ten bytes, inverted; now and then a media catalog (ADR 2) or ISRC (ADR 3)
// frame where the description gives one; and the knobs that spoil them.
#include "tests/simdrive/simdrive.h"

#include "platform/big_endian.h"

#include <cstring>

namespace simdrive {

namespace {

constexpr int kCatalogEvery = 100; // a catalog frame at each sector 50 modulo this
constexpr int kCatalogAt = 50;
constexpr int kIsrcAt = 75; // and an ISRC frame at each sector 75 modulo it

std::uint8_t bcd(int value) {
    return static_cast<std::uint8_t>(value / 10 << 4 | value % 10);
}

// The ISRC's six-bit character code: digits 0 to 9, letters from 0x11 on.
std::uint8_t isrc_character(char c) {
    return static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 0x11 : (c - '0') & 0x3F);
}

// Which track and index the frames of `sector` tell, and its time relative
// to that track's INDEX 01 (negative in its pause).
struct Place {
    int track; // 0xAA in the lead-out
    int index;
    int relative;
};

Place place_of(int sector) {
    const int lead_out = disc.session_lead_out[disc.sessions];
    if (sector >= lead_out) {
        return Place{0xAA, 1, sector - lead_out};
    }
    int track = disc.first_track;
    for (int t = disc.first_track; t <= disc.last_track; ++t) {
        const int pause = disc.tracks[t].indexes.at[0] >= 0 ? disc.tracks[t].indexes.at[0] : disc.tracks[t].start;
        if (pause <= sector) {
            track = t;
        }
    }
    const Track& it = disc.tracks[track];
    int index = sector < it.start ? 0 : 1;
    for (int i = 2; i <= kMaxIndex; ++i) {
        if (it.indexes.at[i] >= 0 && it.indexes.at[i] <= sector) {
            index = i;
        }
    }
    return Place{track, index, sector - it.start};
}

int control_of(const Place& place) {
    const int track = place.track == 0xAA ? disc.last_track : place.track;
    return disc.tracks[track].control | (disc.tracks[track].q_pre_emphasis ? 0x01 : 0x00);
}

void put_time(std::uint8_t* at, int frames, bool binary) {
    const int minute = frames / CD_SECTORS_PER_MINUTE;
    const int second = frames / CD_SECTORS_PER_SECOND % 60;
    const int frame = frames % CD_SECTORS_PER_SECOND;
    at[0] = binary ? static_cast<std::uint8_t>(minute) : bcd(minute);
    at[1] = binary ? static_cast<std::uint8_t>(second) : bcd(second);
    at[2] = binary ? static_cast<std::uint8_t>(frame) : bcd(frame);
}

void put_position(std::uint8_t* q, int sector, const Place& place) {
    q[0] = static_cast<std::uint8_t>(control_of(place) << 4 | 0x01);
    q[1] = place.track == 0xAA ? 0xAA : disc.binary_q ? static_cast<std::uint8_t>(place.track) : bcd(place.track);
    q[2] = disc.binary_q ? static_cast<std::uint8_t>(place.index) : bcd(place.index);
    // In a pause the relative time counts down to 00:00:00 at its last frame.
    put_time(q + 3, place.relative < 0 ? -place.relative - 1 : place.relative, disc.binary_q);
    q[6] = 0;
    put_time(q + 7, sector + CD_PREGAP_SECTORS, disc.binary_q);
}

// ADR 2: thirteen BCD digits in bytes 1 to 7, then the absolute frame.
void put_catalog(std::uint8_t* q, int sector, const Place& place) {
    q[0] = static_cast<std::uint8_t>(control_of(place) << 4 | 0x02);
    for (std::size_t i = 0; i < 13 && i < disc.catalog.size(); ++i) {
        const auto digit = static_cast<std::uint8_t>((disc.catalog[i] - '0') & 0x0F);
        q[1 + i / 2] = static_cast<std::uint8_t>(q[1 + i / 2] | (i % 2 == 0 ? digit << 4 : digit));
    }
    q[9] = bcd((sector + CD_PREGAP_SECTORS) % CD_SECTORS_PER_SECOND);
}

// ADR 3: five six-bit characters and two zero bits in bytes 1 to 4, seven
// BCD digits in bytes 5 to 8, then the absolute frame.
void put_isrc(std::uint8_t* q, int sector, const Place& place) {
    const std::string& code = disc.isrc[place.track];
    q[0] = static_cast<std::uint8_t>(control_of(place) << 4 | 0x03);
    std::uint32_t letters = 0;
    for (int i = 0; i < 5; ++i) {
        letters = letters << 6 | isrc_character(code[static_cast<std::size_t>(i)]);
    }
    store_be32(q + 1, letters << 2);
    for (std::size_t i = 5; i < 12; ++i) {
        const auto digit = static_cast<std::uint8_t>((code[i] - '0') & 0x0F);
        q[5 + (i - 5) / 2] = static_cast<std::uint8_t>(q[5 + (i - 5) / 2] | ((i - 5) % 2 == 0 ? digit << 4 : digit));
    }
    q[9] = bcd((sector + CD_PREGAP_SECTORS) % CD_SECTORS_PER_SECOND);
}

} // namespace

std::uint16_t sub_channel_crc(const std::uint8_t* bytes, int length) {
    std::uint16_t crc = 0;
    for (int i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
        }
    }
    return static_cast<std::uint16_t>(~crc);
}

void q_of_sector(int sector, std::uint8_t* q) {
    std::memset(q, 0, kQBytes);
    const Place place = place_of(sector);
    const bool in_track = place.track != 0xAA && sector >= 0;
    if (in_track && !disc.catalog.empty() && sector % kCatalogEvery == kCatalogAt) {
        put_catalog(q, sector, place);
    } else if (in_track && place.index > 0 && disc.isrc[place.track].size() == 12 &&
               sector % kCatalogEvery == kIsrcAt) {
        put_isrc(q, sector, place);
    } else {
        put_position(q, sector, place);
    }
    store_be16(q + 10, sub_channel_crc(q, 10));
    for (int bad : disc.bad_q_crcs) {
        if (bad == sector) {
            q[11] ^= 0x01;
        }
    }
}

int current_position(std::uint8_t* at, int sector, bool msf) {
    const Place place = place_of(sector);
    at[0] = static_cast<std::uint8_t>(0x10 | control_of(place));
    at[1] = static_cast<std::uint8_t>(place.track);
    at[2] = static_cast<std::uint8_t>(place.index);
    if (msf) {
        put_msf(at + 4, sector);
        put_msf(at + 8, (place.relative < 0 ? -place.relative - 1 : place.relative) - CD_PREGAP_SECTORS);
    } else {
        store_be32(at + 3, static_cast<std::uint32_t>(sector));
        store_be32(at + 7, static_cast<std::uint32_t>(place.relative));
    }
    return 11;
}

} // namespace simdrive
