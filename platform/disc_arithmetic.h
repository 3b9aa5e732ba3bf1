// The numbers of a compact disc's layout, named once for every layer: the
// program, the drive and image readers, the generator and the tests.
#pragma once

#include <cstdint>

// A sector is one frame of the disc, 1/75 of a second of audio.
constexpr std::int32_t CD_SECTORS_PER_SECOND = 75;
constexpr std::int32_t CD_SECTORS_PER_MINUTE = 60 * CD_SECTORS_PER_SECOND;

// Sector 0 lies at 00:02:00: the two seconds before it are the first
// track's pregap.
constexpr std::int32_t CD_PREGAP_SECTORS = 2 * CD_SECTORS_PER_SECOND;

// A sector's bytes: raw, as a drive reads any sector and as audio is stored;
// with the 96 bytes of sub-channel after it; and the user data of the data
// sector forms: mode 1 and mode 2 form 1, formless mode 2, mode 2 form 2.
constexpr std::uint32_t CDROM_RAW_SECTOR_BYTES = 2352;
constexpr std::uint32_t CD_SUBCHANNEL_BYTES = 96;
constexpr std::uint32_t CD_RAW_SUBCHANNEL_SECTOR_BYTES = CDROM_RAW_SECTOR_BYTES + CD_SUBCHANNEL_BYTES;
constexpr std::uint32_t CD_MODE1_DATA_BYTES = 2048;
constexpr std::uint32_t CD_MODE2_DATA_BYTES = 2336;
constexpr std::uint32_t CD_FORM2_DATA_BYTES = 2324;

// A sector of audio: 588 stereo samples of 16 bits a channel.
constexpr std::uint32_t CD_BYTES_PER_SAMPLE = 4;
constexpr std::uint32_t CD_SAMPLES_PER_SECTOR = CDROM_RAW_SECTOR_BYTES / CD_BYTES_PER_SAMPLE;

// The sectors between two sessions: the lead-out of the first session (of
// a later one, shorter), the next session's lead-in, and the pregap of its
// first track: 11400 after the first session, 6900 after a later one.
constexpr std::int32_t CD_FIRST_SESSION_LEAD_OUT = 6750;
constexpr std::int32_t CD_LATER_SESSION_LEAD_OUT = 2250;
constexpr std::int32_t CD_SESSION_LEAD_IN = 4500;
constexpr std::int32_t CD_GAP_AFTER_FIRST_SESSION = CD_FIRST_SESSION_LEAD_OUT + CD_SESSION_LEAD_IN + CD_PREGAP_SECTORS;
constexpr std::int32_t CD_GAP_AFTER_LATER_SESSION = CD_LATER_SESSION_LEAD_OUT + CD_SESSION_LEAD_IN + CD_PREGAP_SECTORS;
static_assert(CD_GAP_AFTER_FIRST_SESSION == 11400 && CD_GAP_AFTER_LATER_SESSION == 6900);

// The longest disc: its lead-out no later than a disc address, whose minute
// is one byte, can name.
constexpr std::int32_t CD_LONGEST_DISC_SECTORS = 255 * CD_SECTORS_PER_MINUTE - CD_PREGAP_SECTORS;

// A disc address as minute, second and frame.
struct CdMsf {
    std::uint32_t minute;
    std::uint32_t second;
    std::uint32_t frame;
};

constexpr std::int64_t sector_of_msf(std::int64_t minute, std::int64_t second, std::int64_t frame) {
    return minute * CD_SECTORS_PER_MINUTE + second * CD_SECTORS_PER_SECOND + frame - CD_PREGAP_SECTORS;
}

// The address of a sector at or after 00:00:00.
constexpr CdMsf msf_of_sector(std::int32_t sector) {
    const auto frames = static_cast<std::uint32_t>(sector + CD_PREGAP_SECTORS);
    return CdMsf{frames / CD_SECTORS_PER_MINUTE, frames / CD_SECTORS_PER_SECOND % 60, frames % CD_SECTORS_PER_SECOND};
}

static_assert(sector_of_msf(0, 2, 0) == 0 && sector_of_msf(1, 0, 0) == 4350);
static_assert(msf_of_sector(4350).minute == 1 && msf_of_sector(-150).frame == 0 && msf_of_sector(76).frame == 1);
