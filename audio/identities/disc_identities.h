// The disc's identities in the databases that name a CD by its table of
// contents: MusicBrainz, FreeDB, CUETools' database (CTDB) and AccurateRip.
#pragma once

#include "audio/checksums/copy_checksums.h"
#include "cdrom/cdrom.h"

#include <cstdint>
#include <cstdio>

// Room for a table of contents written out for a URL: 100 numbers of up to
// 7 characters and their separators.
constexpr std::uint32_t kTocTextMax = 1024;
// SHA-1's 20 bytes in base64: 28 characters.
constexpr std::uint32_t kDigestTextCharacters = 28;

struct DiscIdentities {
    std::uint32_t audio_tracks; // 0: the disc has nothing to be named by
    bool musicbrainz_ok;        // false: MusicBrainz's library refused the table
    // The disc's first track (a data track there too) to its last audio
    // track, the lead-out where the audio ends.
    std::uint32_t musicbrainz_tracks;
    char musicbrainz[kDigestTextCharacters + 1];
    char musicbrainz_toc[kTocTextMax]; // first+last+lead-out+offsets
    // Every track, data too, up to the disc's last lead-out.
    std::uint32_t freedb;
    char ctdb[kDigestTextCharacters + 1];
    char ctdb_toc[kTocTextMax]; // start:start:...:lead-out, a data track's start negative
    DiscIds accuraterip;
};

// The identities from the table of contents. An Enhanced CD's audio ends
// 11400 sectors before its data track; a data track closer than that, in
// the audio's session, ends it where it starts.
DiscIdentities disc_identities(const TrackTable& table, const DiscInfo& disc);

// Base64 of SHA-1's 20 bytes with '.', '_' and '-' for '+', '/' and '=', as
// MusicBrainz and CTDB write their IDs; `text` gets 28 characters and a 0.
void digest_text(const Sha1Digest& digest, char (&text)[kDigestTextCharacters + 1]);

// Prints the identity lines to `out`; prints why there and returns false
// where the disc gives none.
bool print_disc_identities(std::FILE* out, const TrackTable& table, const DiscInfo& disc);
