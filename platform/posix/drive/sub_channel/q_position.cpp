// The formatted Q into a position: its CRC checked, ADR 1 only, its track,
// index and times read as BCD and as binary, and the reading kept whose
// absolute time is nearer the sector it was read with (a drive may give the
// Q of a sector beside it, but not one a BCD misreading away), or, where the
// absolute time reads alike, the reading the table of contents agrees with.
#include "platform/posix/drive/sub_channel/q_position.h"

#include "platform/big_endian.h"
#include "platform/disc_arithmetic.h"
#include "platform/little_endian.h"
#include "platform/platform.h"
#include "platform/posix/model/sub_channel_crc.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

struct QFrame {
    std::uint8_t control_and_adr; // control in the high nibble, ADR in the low
    std::uint8_t track;           // POSITION_LEAD_OUT in the lead-out
    std::uint8_t index;
    std::uint8_t relative[3]; // minute, second, frame; counting down to 00:00:00 in a pause
    std::uint8_t zero;
    std::uint8_t absolute[3];
    std::uint8_t crc[2]; // over the ten bytes before, inverted, high byte first
};
static_assert(sizeof(QFrame) == 12);
static_assert(offsetof(QFrame, relative) == 3 && offsetof(QFrame, absolute) == 7 && offsetof(QFrame, crc) == 10);

constexpr std::uint8_t kPositionAdr = 1;
constexpr int kLastTrack = 99;
constexpr int kLastIndex = 99;
constexpr int kNotANumber = -1;

// A byte as a number of the reading's form, or kNotANumber.
int number(std::uint8_t byte, bool bcd) {
    if (!bcd) {
        return byte;
    }
    const int high = byte >> 4;
    const int low = byte & 0x0F;
    return high <= 9 && low <= 9 ? high * 10 + low : kNotANumber;
}

// Minute, second and frame as frames from 00:00:00, or kNotANumber.
std::int32_t frames_of(const std::uint8_t* msf, bool bcd) {
    const int minute = number(msf[0], bcd);
    const int second = number(msf[1], bcd);
    const int frame = number(msf[2], bcd);
    if (minute == kNotANumber || second == kNotANumber || frame == kNotANumber || second >= 60 ||
        frame >= CD_SECTORS_PER_SECOND) {
        return kNotANumber;
    }
    return minute * CD_SECTORS_PER_MINUTE + second * CD_SECTORS_PER_SECOND + frame;
}

// The frame read in one form; not known where a field is no number of it.
QPosition reading_of(const QFrame& frame, bool bcd) {
    QPosition reading{};
    const int track = frame.track == POSITION_LEAD_OUT ? POSITION_LEAD_OUT : number(frame.track, bcd);
    const int index = number(frame.index, bcd);
    const std::int32_t time = frames_of(frame.relative, bcd);
    const std::int32_t absolute = frames_of(frame.absolute, bcd);
    if (track < 1 || (track > kLastTrack && track != POSITION_LEAD_OUT) || index == kNotANumber || index > kLastIndex ||
        time == kNotANumber || absolute == kNotANumber) {
        return reading;
    }
    reading.known = true;
    reading.control = static_cast<std::uint8_t>(frame.control_and_adr & 0xF0);
    reading.track = static_cast<std::uint8_t>(track);
    reading.index = static_cast<std::uint8_t>(index);
    reading.absolute = absolute - CD_PREGAP_SECTORS;
    // A pause counts down to 00:00:00 at its last sector, which is -1.
    reading.relative = index == 0 ? -(time + 1) : time;
    return reading;
}

// Whether a reading's relative time counts from where the table of
// contents has its track begin.
bool agrees_with_toc(const QPosition& reading, const DiscLayout& layout) {
    if (reading.track == POSITION_LEAD_OUT) {
        return reading.absolute - reading.relative == layout.lead_out;
    }
    if (reading.track < layout.first_track || reading.track > layout.last_track) {
        return false;
    }
    return reading.absolute - reading.relative == layout.tracks[reading.track].start;
}

} // namespace

QPosition position_of_q(const std::uint8_t* q, std::int32_t asked, const DiscLayout& layout) {
    QFrame frame{};
    std::memcpy(&frame, q, sizeof frame);
    // 1. A frame whose CRC is right, telling a position.
    if (sub_channel_crc(q, offsetof(QFrame, crc)) != load_be16(frame.crc) ||
        (frame.control_and_adr & 0x0F) != kPositionAdr) {
        return QPosition{};
    }
    // 2. Its reading as BCD, and as binary; the nearer the sector asked;
    // as near, the one the table of contents agrees with.
    const QPosition bcd = reading_of(frame, true);
    const QPosition binary = reading_of(frame, false);
    if (!bcd.known || !binary.known) {
        return bcd.known ? bcd : binary;
    }
    const std::int32_t bcd_off = std::abs(bcd.absolute - asked);
    const std::int32_t binary_off = std::abs(binary.absolute - asked);
    if (bcd_off != binary_off) {
        return binary_off < bcd_off ? binary : bcd;
    }
    return agrees_with_toc(binary, layout) && !agrees_with_toc(bcd, layout) ? binary : bcd;
}

void store_position(const QPosition& position, std::uint8_t* at) {
    std::memset(at, 0, CDROM_POSITION_LENGTH);
    if (!position.known) {
        return;
    }
    at[CDROM_POSITION_KNOWN_AT] = 1;
    at[CDROM_POSITION_CONTROL_AT] = position.control;
    at[CDROM_POSITION_TRACK_AT] = position.track;
    at[CDROM_POSITION_INDEX_AT] = position.index;
    store_le32(at + CDROM_POSITION_ABSOLUTE_AT, static_cast<std::uint32_t>(position.absolute));
    store_le32(at + CDROM_POSITION_RELATIVE_AT, static_cast<std::uint32_t>(position.relative));
}
