// A raw data sector from its stored user data. The layouts, by byte:
//   mode 1:        sync 0-11, header 12-15, data 16-2063, EDC 2064-2067,
//                  zeros 2068-2075, P parity 2076-2247, Q parity 2248-2351
//   mode 2 form 1: sub-header 16-23, data 24-2071, EDC 2072-2075, P and Q
//                  as mode 1, computed with the header taken as zero
//   mode 2 form 2: sub-header 16-23, data 24-2347, EDC 2348-2351
//   mode 2:        data 16-2351, no EDC, no ECC; a 2336-byte sector of
//                  either form stored whole lies there as it is
#include "platform/posix/image/common/raw_sector.h"

#include "platform/disc_arithmetic.h"

#include <array>
#include <cstring>

namespace {

constexpr std::size_t kHeaderAt = 12;
constexpr std::size_t kSubHeaderAt = 16;
constexpr std::size_t kSubHeaderBytes = 8;
constexpr std::size_t kMode1EdcAt = 2064;
constexpr std::size_t kForm1EdcAt = 2072;
constexpr std::size_t kForm2EdcAt = 2348;
constexpr std::size_t kParityPAt = 2076;
constexpr std::size_t kParityQAt = 2248;
constexpr std::uint8_t kSubmodeForm2 = 0x20; // the sub-header's submode byte: bit 5, form 2
constexpr std::uint8_t kSubmodeData = 0x08;  // bit 3, data

// CRC-32 of x^32+x^31+x^16+x^15+x^4+x^3+x+1, taken least significant bit
// first; and GF(2^8) of x^8+x^4+x^3+x^2+1: each byte times x, and the byte
// b with b times (x + 1) equal to the index.
struct SectorTables {
    std::array<std::uint32_t, 256> edc;
    std::array<std::uint8_t, 256> times_x;
    std::array<std::uint8_t, 256> over_x_plus_1;
};

constexpr SectorTables make_tables() {
    SectorTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ ((crc & 1U) != 0 ? 0xD8018001U : 0U);
        }
        tables.edc[i] = crc;
        const std::uint32_t doubled = (i << 1) ^ ((i & 0x80U) != 0 ? 0x11DU : 0U);
        tables.times_x[i] = static_cast<std::uint8_t>(doubled);
        tables.over_x_plus_1[i ^ doubled] = static_cast<std::uint8_t>(i);
    }
    return tables;
}

constexpr SectorTables kTables = make_tables();

std::uint32_t edc_of(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc = (crc >> 8) ^ kTables.edc[(crc ^ bytes[i]) & 0xFFU];
    }
    return crc;
}

// The EDC over bytes [from, at) of the sector, stored at `at` least
// significant byte first.
void put_edc(std::uint8_t* raw, std::size_t from, std::size_t at) {
    const std::uint32_t edc = edc_of(raw + from, at - from);
    for (std::size_t i = 0; i < 4; ++i) {
        raw[at + i] = static_cast<std::uint8_t>(edc >> (8 * i));
    }
}

// One of the two parities over the 2340 bytes from the header on, a byte
// plane of 16-bit words each: `vectors` code words of `length` data bytes,
// vector v starting at byte (v / 2) * `start_step` + v % 2 and taking every
// `step`-th byte after it, modulo the bytes the parity covers. Its two
// parity bytes p0, p1 make the sum of the word zero and the sum with each
// byte times x to the power of its distance from the end zero.
void put_parity(std::uint8_t* raw, std::size_t vectors, std::size_t length, std::size_t start_step, std::size_t step,
                std::size_t at) {
    const std::uint8_t* bytes = raw + kHeaderAt;
    const std::size_t covered = vectors * length;
    for (std::size_t v = 0; v < vectors; ++v) {
        std::size_t index = v / 2 * start_step + v % 2;
        std::uint8_t sum = 0;
        std::uint8_t weighted = 0; // Horner's rule: the data's weighted sum, over x
        for (std::size_t i = 0; i < length; ++i) {
            sum ^= bytes[index];
            weighted = kTables.times_x[weighted ^ bytes[index]];
            index += step;
            index = index >= covered ? index - covered : index;
        }
        // p0 + p1 = sum and p0 x + p1 = weighted x: p0 = (sum + weighted x) / (x + 1).
        const std::uint8_t p0 = kTables.over_x_plus_1[kTables.times_x[weighted] ^ sum];
        raw[at + v] = p0;
        raw[at + vectors + v] = static_cast<std::uint8_t>(p0 ^ sum);
    }
}

void put_ecc(std::uint8_t* raw) {
    put_parity(raw, 86, 24, 2, 86, kParityPAt);
    put_parity(raw, 52, 43, 86, 88, kParityQAt);
}

std::uint8_t bcd(std::uint32_t n) {
    return static_cast<std::uint8_t>(n / 10 * 16 + n % 10);
}

void put_sync(std::uint8_t* raw) {
    raw[0] = 0x00;
    std::memset(raw + 1, 0xFF, 10);
    raw[11] = 0x00;
}

void put_sync_and_header(std::int32_t sector, std::uint8_t mode, std::uint8_t* raw) {
    put_sync(raw);
    const CdMsf msf = msf_of_sector(sector);
    raw[12] = bcd(msf.minute);
    raw[13] = bcd(msf.second);
    raw[14] = bcd(msf.frame);
    raw[15] = mode;
}

// Mode 2 of either form from the sub-header already in place and the user
// data after it.
void finish_mode2_form(std::uint8_t* raw) {
    if ((raw[kSubHeaderAt + 2] & kSubmodeForm2) != 0) {
        put_edc(raw, kSubHeaderAt, kForm2EdcAt);
        return;
    }
    put_edc(raw, kSubHeaderAt, kForm1EdcAt);
    std::uint8_t header[4];
    std::memcpy(header, raw + kHeaderAt, 4);
    std::memset(raw + kHeaderAt, 0, 4);
    put_ecc(raw);
    std::memcpy(raw + kHeaderAt, header, 4);
}

void put_default_sub_header(std::uint8_t submode, std::uint8_t* raw) {
    const std::uint8_t sub_header[kSubHeaderBytes] = {0, 0, submode, 0, 0, 0, submode, 0};
    std::memcpy(raw + kSubHeaderAt, sub_header, kSubHeaderBytes);
}

} // namespace

std::uint32_t cooked_bytes(CookedForm form) {
    switch (form) {
    case CookedForm::mode1:
    case CookedForm::mode2_form1:
        return CD_MODE1_DATA_BYTES;
    case CookedForm::mode2_form2:
        return CD_FORM2_DATA_BYTES;
    case CookedForm::mode2_stored:
    case CookedForm::mode2_form_mix:
        return CD_MODE2_DATA_BYTES;
    }
    return CD_MODE2_DATA_BYTES;
}

void build_raw_sector(std::int32_t sector, CookedForm form, const std::uint8_t* stored, std::uint8_t* raw) {
    std::memset(raw, 0, CDROM_RAW_SECTOR_BYTES);
    put_sync_and_header(sector, form == CookedForm::mode1 ? 1 : 2, raw);
    switch (form) {
    case CookedForm::mode1:
        std::memcpy(raw + kSubHeaderAt, stored, CD_MODE1_DATA_BYTES);
        put_edc(raw, 0, kMode1EdcAt);
        put_ecc(raw);
        return;
    case CookedForm::mode2_form1:
        put_default_sub_header(kSubmodeData, raw);
        std::memcpy(raw + kSubHeaderAt + kSubHeaderBytes, stored, CD_MODE1_DATA_BYTES);
        finish_mode2_form(raw);
        return;
    case CookedForm::mode2_form2:
        put_default_sub_header(kSubmodeForm2, raw);
        std::memcpy(raw + kSubHeaderAt + kSubHeaderBytes, stored, CD_FORM2_DATA_BYTES);
        finish_mode2_form(raw);
        return;
    case CookedForm::mode2_stored:
        // A form 2 EDC of zero (none) or parity a disc holds wrong on
        // purpose stays as stored.
        std::memcpy(raw + kSubHeaderAt, stored, CD_MODE2_DATA_BYTES);
        return;
    case CookedForm::mode2_form_mix:
        // Form 2's data runs to its EDC; form 1's ends before it, and the
        // EDC and ECC stored after it are made anew, as cdrdao writes them.
        std::memcpy(raw + kSubHeaderAt, stored,
                    (stored[2] & kSubmodeForm2) != 0 ? kForm2EdcAt - kSubHeaderAt : kForm1EdcAt - kSubHeaderAt);
        finish_mode2_form(raw);
        return;
    }
}

void restore_sync_and_parity(std::uint8_t* raw) {
    put_sync(raw);
    put_ecc(raw);
}
