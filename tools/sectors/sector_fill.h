// The content of the generator's sectors: the address pattern, a tone or
// noise for audio, raw data sectors with their sync and header.
#pragma once

#include "tools/options/image_options.h"
#include "tools/options/track_places.h"

#include <cstddef>
#include <cstdint>

// The 2352 bytes of the sector at disc address `address`, which lies in
// track t, placed at `place`.
void fill_sector(const Options& options, std::size_t t, const TrackPlace& place, std::int32_t address,
                 std::uint8_t* sector);
