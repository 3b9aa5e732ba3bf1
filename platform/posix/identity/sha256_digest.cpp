#include "platform/posix/identity/identity.h"

#include <openssl/sha.h>

Sha256Digest sha256_digest(const void* bytes, std::uint32_t n) {
    Sha256Digest digest{};
    SHA256(static_cast<const unsigned char*>(bytes), n, digest.bytes);
    return digest;
}
