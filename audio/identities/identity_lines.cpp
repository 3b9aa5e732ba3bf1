#include "audio/identities/disc_identities.h"

#include <cstdio>

bool print_disc_identities(std::FILE* out, const TrackTable& table, const DiscInfo& disc) {
    const DiscIdentities ids = disc_identities(table, disc);
    if (ids.audio_tracks == 0) {
        std::fprintf(out, "Error: The disc has no audio track to name it by.\n");
        return false;
    }
    if (!ids.musicbrainz_ok) {
        std::fprintf(out, "Error: MusicBrainz's library refused the disc's table of contents.\n");
        return false;
    }
    std::fprintf(out, "MusicBrainz disc %s\n", ids.musicbrainz);
    std::fprintf(out, "MusicBrainz https://musicbrainz.org/cdtoc/attach?toc=%s&tracks=%u&id=%s\n", ids.musicbrainz_toc,
                 static_cast<unsigned>(ids.musicbrainz_tracks), ids.musicbrainz);
    std::fprintf(out, "FreeDB disc %08x\n", static_cast<unsigned>(ids.freedb));
    std::fprintf(out, "CTDB disc %s\n", ids.ctdb);
    std::fprintf(out, "CTDB https://db.cue.tools/lookup2.php?version=3&ctdb=1&fuzzy=1&toc=%s\n", ids.ctdb_toc);

    // The database keeps a disc's file in folders named by the last three
    // hex digits of its first ID, the last digit first.
    const DiscIds& ar = ids.accuraterip;
    char first_id[9];
    std::snprintf(first_id, sizeof first_id, "%08x", static_cast<unsigned>(ar.sum));
    std::fprintf(out, "AccurateRip disc %03u-%08x-%08x-%08x\n", static_cast<unsigned>(ar.audio_tracks),
                 static_cast<unsigned>(ar.sum), static_cast<unsigned>(ar.weighted), static_cast<unsigned>(ar.freedb));
    std::fprintf(out, "AccurateRip http://www.accuraterip.com/accuraterip/%c/%c/%c/dBAR-%03u-%08x-%08x-%08x.bin\n",
                 first_id[7], first_id[6], first_id[5], static_cast<unsigned>(ar.audio_tracks),
                 static_cast<unsigned>(ar.sum), static_cast<unsigned>(ar.weighted), static_cast<unsigned>(ar.freedb));
    return true;
}
