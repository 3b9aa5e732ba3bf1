#include "platform/posix/identity/identity.h"

#include <openssl/sha.h>

Sha1Digest sha1_digest(const void* bytes, std::uint32_t n) {
    Sha1Digest digest{};
    SHA1(static_cast<const unsigned char*>(bytes), n, digest.bytes);
    return digest;
}
