#include "server/sha256.h"

#include <nettle/sha2.h>
#include <nettle/version.h>

#include <cstdint>

#include "protocol/hex.h"

namespace server {

std::string sha256Hex(std::string_view bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    // Nettle 4 dropped the digest's length: it is always the whole digest.
#if NETTLE_VERSION_MAJOR >= 4
    sha256_digest(&context, digest);
#else
    sha256_digest(&context, sizeof digest, digest);
#endif
    return protocol::hexText(digest, sizeof digest);
}

}  // namespace server
