// The identity room: the disc IDs MusicBrainz's library works out
// (musicbrainz_ids, through libdiscid) and the SHA-1 digest (sha1_digest,
// through OpenSSL's libcrypto), as platform.h declares them.
#pragma once

#include "platform/platform.h"
