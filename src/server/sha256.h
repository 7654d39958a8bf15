// SHA-256 as 64 lowercase hex digits, by OpenSSL.
#pragma once

#include <string>
#include <string_view>

namespace server {

std::string sha256Hex(std::string_view bytes);

}  // namespace server
