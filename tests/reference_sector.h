// Raw data sectors built the long way, straight from ECMA-130's words, to
// check the program's own construction against: the EDC a bit at a time,
// the P and Q parities solved from the check matrices over the 16-bit
// words S(n) of the sector from its header on.
#pragma once

#include <cstdint>
#include <string>

enum class ReferenceForm { mode1, form1, form2, formless };

// The raw 2352-byte sector at disc sector `sector` (from 0 at 00:02:00):
// `sub_header` (8 bytes, mode 2 forms only) and `data` (2048, 2324 or 2336
// bytes) in their places, sync, header, EDC and parity as the form has them.
std::string reference_sector(std::int32_t sector, ReferenceForm form, const std::string& sub_header,
                             const std::string& data);

// Bytes that differ from sector to sector and place to place, as user data.
std::string varied_bytes(std::size_t count, unsigned seed);
