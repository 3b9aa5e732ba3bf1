// Data sectors stored without their raw parts, built back into the raw
// 2352-byte sectors a drive reads: sync, header, sub-header, user data, and
// the EDC and ECC of ECMA-130. In common/, which every format reader uses.
// Internal to the image room.
#pragma once

#include <cstdint>

// The forms a data sector is stored in without its raw parts.
enum class CookedForm : std::uint8_t {
    mode1,          // 2048 bytes of user data
    mode2_form1,    // 2048 bytes of user data; the sub-header is the form's default
    mode2_form2,    // 2324 bytes of user data; the default form 2 sub-header
    mode2_stored,   // 2336 bytes: all after the header as the disc had it, or formless user data
    mode2_form_mix, // 2336 bytes of cdrdao's MODE2_FORM_MIX: EDC and ECC made by the sub-header's form
};

// The stored bytes of one sector of that form.
std::uint32_t cooked_bytes(CookedForm form);

// The raw 2352-byte sector at disc sector `sector` from its stored bytes.
void build_raw_sector(std::int32_t sector, CookedForm form, const std::uint8_t* stored, std::uint8_t* raw);

// A raw sector whose sync and P and Q parity were left out, as an archive
// drops them where they can be computed again: both put back, the parity
// over the sector's header, data and EDC as they stand.
void restore_sync_and_parity(std::uint8_t* raw);
