// The identity room: what naming and proving a disc need of the system.
// The disc IDs MusicBrainz's library works out (musicbrainz_ids, through
// libdiscid), the SHA-1 and SHA-256 digests (sha1_digest, sha256_digest,
// through OpenSSL's libcrypto), the AccurateRip database file the user
// fetched, read whole, and a file this run wrote, read back for the search for another pressing. The calls
// are declared in platform/platform.h; this room implements them.
#pragma once

#include "platform/platform.h"
