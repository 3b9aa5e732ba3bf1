// The position and CD-TEXT requests asked of an opened image through the
// driver, as the copies ask a drive, for the tests of what sheets give.
#pragma once

#include "platform/platform.h"
#include "tests/read_packet.h"

#include <cstdint>
#include <string>
#include <vector>

// What CDROMDISK_READLONG_SUBQ says of one sector.
struct AskedPosition {
    APIRET status;
    int known;
    int track;
    int index;
    std::int32_t absolute;
    std::int32_t relative;
};

inline std::int32_t answer_le32(const std::uint8_t* at) {
    return static_cast<std::int32_t>(std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
                                     std::uint32_t{at[3]} << 24);
}

inline AskedPosition ask_position(HFILE drive, std::int32_t sector) {
    constexpr std::uint32_t kSectorBytes = 2352;
    std::vector<std::uint8_t> packet = read_packet(1, sector);
    std::vector<std::uint8_t> data(kSectorBytes + CDROM_POSITION_LENGTH, 0xA5);
    auto parm_length = static_cast<std::uint32_t>(packet.size());
    auto data_length = static_cast<std::uint32_t>(data.size());
    const APIRET status = DosDevIOCtl(drive, IOCTL_CDROMDISK, CDROMDISK_READLONG_SUBQ, packet.data(), parm_length,
                                      &parm_length, data.data(), data_length, &data_length);
    const std::uint8_t* at = data.data() + kSectorBytes;
    return AskedPosition{status,
                         at[CDROM_POSITION_KNOWN_AT],
                         at[CDROM_POSITION_TRACK_AT],
                         at[CDROM_POSITION_INDEX_AT],
                         answer_le32(at + CDROM_POSITION_ABSOLUTE_AT),
                         answer_le32(at + CDROM_POSITION_RELATIVE_AT)};
}

// CDROMAUDIO_GETTEXT's answer for one field of a track (0: the disc).
inline std::string ask_text(HFILE drive, int track, std::uint8_t field, APIRET& status) {
    std::uint8_t packet[CDROM_TEXT_PARM_LENGTH] = {'C', 'D', '0', '1', static_cast<std::uint8_t>(track), field};
    char answer[CDROM_TEXT_MAX] = {};
    std::uint32_t parm_length = sizeof packet;
    std::uint32_t data_length = sizeof answer;
    status = DosDevIOCtl(drive, IOCTL_CDROMAUDIO, CDROMAUDIO_GETTEXT, packet, parm_length, &parm_length, answer,
                         data_length, &data_length);
    return std::string(answer, status == NO_ERROR ? data_length : 0);
}

// The numbers of the disc's tracks, first to last, as the disc and track
// requests answer them.
inline std::vector<int> asked_tracks(HFILE drive) {
    std::uint8_t disc[6] = {};
    std::uint32_t parm_length = 4;
    std::uint32_t data_length = sizeof disc;
    std::uint8_t signature[4] = {'C', 'D', '0', '1'};
    std::vector<int> tracks;
    if (DosDevIOCtl(drive, IOCTL_CDROMAUDIO, CDROMAUDIO_GETAUDIODISK, signature, parm_length, &parm_length, disc,
                    data_length, &data_length) != NO_ERROR) {
        return tracks;
    }
    for (int t = disc[0]; t <= disc[1]; ++t) {
        std::uint8_t packet[5] = {'C', 'D', '0', '1', static_cast<std::uint8_t>(t)};
        std::uint8_t entry[5] = {};
        parm_length = sizeof packet;
        data_length = sizeof entry;
        if (DosDevIOCtl(drive, IOCTL_CDROMAUDIO, CDROMAUDIO_GETAUDIOTRACK, packet, parm_length, &parm_length, entry,
                        data_length, &data_length) == NO_ERROR) {
            tracks.push_back(t);
        }
    }
    return tracks;
}
