#include "tests/reference_sector.h"

#include <array>
#include <cstring>

namespace {

// GF(2^8) of x^8+x^4+x^3+x^2+1 by logarithms of alpha = x.
struct Field {
    std::array<int, 512> exp{};
    std::array<int, 256> log{};
};

Field make_field() {
    Field f;
    int v = 1;
    for (int i = 0; i < 255; ++i) {
        f.exp[static_cast<std::size_t>(i)] = v;
        f.exp[static_cast<std::size_t>(i + 255)] = v;
        f.log[static_cast<std::size_t>(v)] = i;
        v <<= 1;
        if (v & 0x100) {
            v ^= 0x11D;
        }
    }
    return f;
}

const Field kField = make_field();

int mul(int a, int b) {
    if (a == 0 || b == 0) {
        return 0;
    }
    return kField.exp[static_cast<std::size_t>(kField.log[static_cast<std::size_t>(a)] +
                                               kField.log[static_cast<std::size_t>(b)])];
}

int div(int a, int b) {
    if (a == 0) {
        return 0;
    }
    return kField.exp[static_cast<std::size_t>(kField.log[static_cast<std::size_t>(a)] + 255 -
                                               kField.log[static_cast<std::size_t>(b)])];
}

int alpha_to(int power) {
    return kField.exp[static_cast<std::size_t>(power % 255)];
}

// x^32+x^31+x^16+x^15+x^4+x^3+x+1, the lowest bit of each byte first: the
// polynomial's bits reversed are 0xD8018001.
std::uint32_t edc_bitwise(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool in = ((bytes[i] >> bit) & 1) != (crc & 1);
            crc >>= 1;
            if (in) {
                crc ^= 0xD8018001U;
            }
        }
    }
    return crc;
}

void put_edc(std::uint8_t* raw, std::size_t from, std::size_t at) {
    const std::uint32_t edc = edc_bitwise(raw + from, at - from);
    raw[at] = static_cast<std::uint8_t>(edc);
    raw[at + 1] = static_cast<std::uint8_t>(edc >> 8);
    raw[at + 2] = static_cast<std::uint8_t>(edc >> 16);
    raw[at + 3] = static_cast<std::uint8_t>(edc >> 24);
}

// Byte `plane` (0 the low, 1 the high) of word S(n), from byte 12 on.
std::uint8_t& word_byte(std::uint8_t* raw, int n, int plane) {
    return raw[12 + 2 * n + plane];
}

// A code word of `n` symbols whose last two are parity: the sum of all and
// the sum of each times alpha^(n-1-k) are zero. Solves the two parities.
void solve_parity(std::uint8_t* const* symbols, int n) {
    int sum = 0;
    int weighted = 0;
    for (int k = 0; k < n - 2; ++k) {
        sum ^= *symbols[k];
        weighted ^= mul(*symbols[k], alpha_to(n - 1 - k));
    }
    // p0 + p1 = sum, alpha p0 + p1 = weighted.
    const int p0 = div(sum ^ weighted, alpha_to(1) ^ 1);
    *symbols[n - 2] = static_cast<std::uint8_t>(p0);
    *symbols[n - 1] = static_cast<std::uint8_t>(p0 ^ sum);
}

void put_parities(std::uint8_t* raw) {
    for (int plane = 0; plane < 2; ++plane) {
        // P: 43 vectors of the words S(43k + Np), k = 0..25.
        for (int np = 0; np < 43; ++np) {
            std::uint8_t* symbols[26];
            for (int k = 0; k < 26; ++k) {
                symbols[k] = &word_byte(raw, 43 * k + np, plane);
            }
            solve_parity(symbols, 26);
        }
        // Q: 26 vectors of S((44 Mq + 43 Nq) mod 1118), Mq = 0..42, then S(1118 + Nq) and S(1144 + Nq).
        for (int nq = 0; nq < 26; ++nq) {
            std::uint8_t* symbols[45];
            for (int m = 0; m < 43; ++m) {
                symbols[m] = &word_byte(raw, (44 * m + 43 * nq) % 1118, plane);
            }
            symbols[43] = &word_byte(raw, 1118 + nq, plane);
            symbols[44] = &word_byte(raw, 1144 + nq, plane);
            solve_parity(symbols, 45);
        }
    }
}

std::uint8_t bcd(int n) {
    return static_cast<std::uint8_t>((n / 10) << 4 | (n % 10));
}

} // namespace

std::string reference_sector(std::int32_t sector, ReferenceForm form, const std::string& sub_header,
                             const std::string& data) {
    std::uint8_t raw[2352] = {};
    for (int i = 1; i <= 10; ++i) {
        raw[i] = 0xFF;
    }
    const int frames = sector + 150;
    raw[12] = bcd(frames / 4500);
    raw[13] = bcd(frames / 75 % 60);
    raw[14] = bcd(frames % 75);
    raw[15] = form == ReferenceForm::mode1 ? 1 : 2;
    switch (form) {
    case ReferenceForm::mode1:
        std::memcpy(raw + 16, data.data(), 2048);
        put_edc(raw, 0, 2064);
        put_parities(raw);
        break;
    case ReferenceForm::form1: {
        std::memcpy(raw + 16, sub_header.data(), 8);
        std::memcpy(raw + 24, data.data(), 2048);
        put_edc(raw, 16, 2072);
        std::uint8_t header[4];
        std::memcpy(header, raw + 12, 4);
        std::memset(raw + 12, 0, 4);
        put_parities(raw);
        std::memcpy(raw + 12, header, 4);
        break;
    }
    case ReferenceForm::form2:
        std::memcpy(raw + 16, sub_header.data(), 8);
        std::memcpy(raw + 24, data.data(), 2324);
        put_edc(raw, 16, 2348);
        break;
    case ReferenceForm::formless:
        std::memcpy(raw + 16, data.data(), 2336);
        break;
    }
    return std::string(reinterpret_cast<const char*>(raw), sizeof raw);
}

std::string varied_bytes(std::size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    std::uint32_t state = seed * 2654435761U + 7;
    for (char& byte : bytes) {
        state = state * 1103515245U + 12345U;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}
