#include "platform/posix/identity/identity.h"

#include <discid/discid.h>

#include <cstdlib>
#include <cstring>

MusicBrainzIds musicbrainz_ids(std::uint32_t first, std::uint32_t last,
                               const std::int32_t (&offsets)[MUSICBRAINZ_TRACK_SLOTS]) {
    MusicBrainzIds ids{false, {}, 0};
    // 1. The library checks the numbers and the order of the offsets itself.
    int slots[MUSICBRAINZ_TRACK_SLOTS];
    for (std::uint32_t i = 0; i < MUSICBRAINZ_TRACK_SLOTS; ++i) {
        slots[i] = offsets[i];
    }
    DiscId* disc = discid_new();
    if (disc == nullptr) {
        return ids;
    }
    if (discid_put(disc, static_cast<int>(first), static_cast<int>(last), slots) == 0) {
        discid_free(disc);
        return ids;
    }
    // 2. Its IDs as text: the MusicBrainz ID kept, the FreeDB ID's 8 hex
    // digits read back as a number.
    const char* id = discid_get_id(disc);
    const char* freedb = discid_get_freedb_id(disc);
    if (id != nullptr && freedb != nullptr && std::strlen(id) == MUSICBRAINZ_ID_CHARACTERS) {
        std::memcpy(ids.disc_id, id, MUSICBRAINZ_ID_CHARACTERS + 1);
        ids.freedb = static_cast<std::uint32_t>(std::strtoul(freedb, nullptr, 16));
        ids.ok = true;
    }
    discid_free(disc);
    return ids;
}
