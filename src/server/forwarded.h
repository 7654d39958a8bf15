// Whose address a request comes from when a proxy stands before the server:
// X-Forwarded-For is believed only from the proxies the operator names
// (--trust-forwarded-from), as a reverse proxy's real-IP settings do. Any
// client can write the header, so from anyone else it means nothing.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// An address or a network of them: 127.0.0.1, ::1, 10.0.0.0/8, fd00::/8.
// IPv4 is kept as IPv6 maps it (::ffff:a.b.c.d), so that a proxy named in
// either form is the same proxy.
struct AddressRange {
    std::array<unsigned char, 16> bytes{};
    int bits = 128;
};

// The range `text` names, or nothing when it names none.
std::optional<AddressRange> parseAddressRange(std::string_view text);

// The client a request stands for: `peer` (the connection's address),
// unless `peer` is a trusted proxy, when it is the last address of
// `forwardedFor` that is not one too (each trusted proxy on the way adds
// the address it was reached from). An entry that is not an address ends
// the walk at what was believed so far.
std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<AddressRange>& trusted);

}  // namespace server
