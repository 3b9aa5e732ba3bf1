// A disc's CD-TEXT from its packs, as a drive's READ TOC/PMA/ATIP format 5
// gives them (18 bytes a pack, the last two its CRC) or as some image files
// store them (the first 16 bytes alone). Internal to platform/posix.
#pragma once

#include "platform/posix/model/open_drive.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t CD_TEXT_PACK_BYTES = 18;
constexpr std::size_t CD_TEXT_PACK_BYTES_WITHOUT_CRC = 16;

// The texts of `count` packs at `packs` (each CD_TEXT_PACK_BYTES long, or
// CD_TEXT_PACK_BYTES_WITHOUT_CRC where `without_crc`) into `text`, by track
// (0: the disc's) and CD_TEXT_* field, in UTF-8, "" where the packs give
// none. Only block 0's single-byte texts are read, as ISO-8859-1 (ASCII
// being part of it); a text of one TAB is the track before's. A pack whose
// CRC is wrong is left out, and with it the texts it carried a part of; the
// rest are kept. Gives the number of packs left out.
std::size_t decode_cd_text_packs(const std::uint8_t* packs, std::size_t count, bool without_crc,
                                 std::string (&text)[kMaxTracks + 1][CD_TEXT_FIELDS]);
