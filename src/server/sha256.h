// SHA-256 as 64 lowercase hex digits, by Nettle: a plain context on the
// stack and no library set-up, so that a replay process that hashes one
// game pays for the hash alone (OpenSSL's digest set-up cost a replay
// child more than a thousand ticks of the game).
#pragma once

#include <string>
#include <string_view>

namespace server {

std::string sha256Hex(std::string_view bytes);

}  // namespace server
