/*
 * Works out which address a request is counted under, given the connection's peer and the
 * forwarded header. Every address is first turned into 16 bytes, and ranges are compared on those
 * bytes, so the spelling of an address does not matter. The ranges come from parseAddressRange,
 * and clientAddress then walks the header from its right end for as long as the addresses it meets
 * lie within them. The answer is written in one canonical form.
 */
#include "server/forwarded.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "cli/whole_number.h"

namespace server {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// An address as the 16 bytes of IPv6; true when it is IPv4 (mapped).
std::optional<std::array<unsigned char, 16>> addressBytes(std::string_view text, bool& v4) {
    // inet_pton wants a string of its own, and no address is this long.
    if (text.empty() || text.size() > 45) return std::nullopt;
    const std::string s(text);
    std::array<unsigned char, 16> bytes{};
    in_addr a4{};
    if (::inet_pton(AF_INET, s.c_str(), &a4) == 1) {
        // Ten zero bytes, two of 0xff, then the four of IPv4 in network order, as inet_pton leaves
        // them.
        bytes[10] = bytes[11] = 0xff;
        std::memcpy(&bytes[12], &a4, 4);
        v4 = true;
        return bytes;
    }
    if (::inet_pton(AF_INET6, s.c_str(), bytes.data()) == 1) {
        v4 = false;
        return bytes;
    }
    return std::nullopt;
}

// Compares whole bytes while eight or more bits remain, then the top bits of one more. With 116
// bits, 14 bytes must be equal and the 15th is masked with 0xf0. With 0 bits the loop never runs
// and every address matches.
bool inRange(const std::array<unsigned char, 16>& bytes, const AddressRange& range) {
    int bits = range.bits;
    for (std::size_t i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
        const unsigned mask = bits >= 8 ? 0xffu : (0xffu << (8 - bits)) & 0xffu;
        if ((bytes[i] & mask) != (range.bytes[i] & mask)) return false;
    }
    return true;
}

bool trustedAddress(std::string_view text, const std::vector<AddressRange>& trusted) {
    bool v4 = false;
    const auto bytes = addressBytes(text, v4);
    if (!bytes) return false;
    for (const AddressRange& range : trusted)
        if (inRange(*bytes, range)) return true;
    return false;
}

// The address as inet_ntop writes it, IPv4 in its own form: one client,
// one way of writing it, whatever form a proxy gave.
std::optional<std::string> canonical(std::string_view text) {
    bool v4 = false;
    const auto bytes = addressBytes(text, v4);
    if (!bytes) return std::nullopt;
    char out[INET6_ADDRSTRLEN] = {};
    // An IPv4 address written in its mapped IPv6 form parses as IPv6, so the bytes are looked at
    // too, not just the flag.
    const bool mapped = v4 || (std::all_of(bytes->begin(), bytes->begin() + 10, [](unsigned char b) { return b == 0; }) &&
                               (*bytes)[10] == 0xff && (*bytes)[11] == 0xff);
    if (mapped) ::inet_ntop(AF_INET, bytes->data() + 12, out, sizeof out);
    else ::inet_ntop(AF_INET6, bytes->data(), out, sizeof out);
    return std::string(out);
}

}  // namespace

std::optional<AddressRange> parseAddressRange(std::string_view text) {
    const auto slash = text.find('/');
    bool v4 = false;
    const auto bytes = addressBytes(text.substr(0, slash), v4);
    if (!bytes) return std::nullopt;
    AddressRange range;
    range.bytes = *bytes;
    if (slash != std::string_view::npos) {
        const auto bits = cli::parseWholeNumber(text.substr(slash + 1), v4 ? 32 : 128);
        if (!bits) return std::nullopt;
        range.bits = static_cast<int>(*bits) + (v4 ? 96 : 0);
    }
    return range;
}

std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<AddressRange>& trusted) {
    // A peer that does not parse is kept as it was given, and matches no range below.
    std::string client = canonical(peer).value_or(peer);
    if (!trustedAddress(peer, trusted)) return client;
    // Right to left: the last entry was added by the proxy that reached us.
    while (!forwardedFor.empty()) {
        const auto comma = forwardedFor.rfind(',');
        const std::string_view entry =
            trimmed(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
        forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        const auto named = canonical(entry);
        if (!named) break;
        client = *named;
        // Say P and Q are trusted and P sends "A, B, Q". Q is taken first and is trusted, so the
        // walk goes on; B is taken next and ends it, and A is never read. If all entries are
        // trusted, the leftmost is the answer.
        if (!trustedAddress(entry, trusted)) break;
    }
    return client;
}

}  // namespace server
