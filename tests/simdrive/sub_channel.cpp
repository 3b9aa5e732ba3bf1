// simdrive's answer to READ SUB-CHANNEL with the SubQ bit: the current
// position (format 01h), that of the sector read last, the media catalog
// number (format 02h) and a track's ISRC (format 03h) as the description
// gives them, each marked valid only where it gives one.
#include "tests/simdrive/simdrive.h"

#include "platform/big_endian.h"

#include <cstring>

namespace simdrive {

namespace {

constexpr int kAnswerBytes = 24;   // the header and a data block of either code's format
constexpr int kPositionBytes = 16; // the header and the current position's block

void give_code(Transfer& io, std::uint8_t* data, const std::string& code) {
    if (!code.empty()) {
        data[8] = disc.codes_not_valid ? 0x00 : 0x80; // MCVal or TCVal
        std::memcpy(data + 9, code.data(), code.size() < 13 ? code.size() : 13);
    }
    const std::uint32_t n = io.length < kAnswerBytes ? io.length : kAnswerBytes;
    std::memcpy(io.buffer, data, n);
    io.moved = n;
}

} // namespace

Sense read_sub_channel(const std::uint8_t* cdb, Transfer& io) {
    const int format = cdb[3];
    const int track = cdb[6];
    if ((cdb[2] & 0x40) == 0 || format < 1 || format > 3) {
        return Sense{5, 0x24, 0x00};
    }
    std::uint8_t data[kAnswerBytes] = {};
    data[1] = 0x15; // no audio status to tell
    if (format == 1) {
        store_be16(data + 2, kPositionBytes - 4);
        data[4] = 0x01;
        current_position(data + 5, disc.last_read < 0 ? 0 : disc.last_read, (cdb[1] & 0x02) != 0);
        const std::uint32_t n = io.length < kPositionBytes ? io.length : kPositionBytes;
        std::memcpy(io.buffer, data, n);
        io.moved = n;
        return kGood;
    }
    store_be16(data + 2, kAnswerBytes - 4);
    data[4] = static_cast<std::uint8_t>(format);
    if (format == 2) {
        give_code(io, data, disc.catalog);
        return kGood;
    }
    if (track < disc.first_track || track > disc.last_track) {
        return Sense{5, 0x24, 0x00};
    }
    data[5] = static_cast<std::uint8_t>(0x10 | disc.tracks[track].control); // ADR 1, then the control bits
    data[6] = static_cast<std::uint8_t>(track);
    give_code(io, data, disc.isrc[track]);
    return kGood;
}

} // namespace simdrive
