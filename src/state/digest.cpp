/*
 * Reduces the global game record to one 64-bit hash and renders it as text. The field list drives
 * a visitor whose overloads break each value into bytes, recursing through tables and nested
 * records, and all of them feed one running hash, so visiting order affects the result.
 */
#include "state/digest.h"

#include <cstring>
#include <string_view>

#include "protocol/hex.h"
#include "state/fields.h"
#include "state/state.h"

namespace {

class Fnv1a {
public:
    void byte(std::uint8_t b) {
        // The xor must precede the multiply; swapping them changes every digest.
        hash_ ^= b;
        hash_ *= 0x100000001b3ull;
    }
    void word(std::uint32_t w) {
        // Low byte first by shifting: 0x01020304 goes in as 04, 03, 02, 01 on any host.
        for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// Every field that is not derived from others, in the list's order; tables
// item by item, records field by field.
struct DigestFields {
    Fnv1a& d;

    template <FieldUse Use, class T>
    void operator()(Field<Use>, const T& value) const {
        if constexpr (Use != FieldUse::derived) add(value);
    }

    void add(int v) const { d.word(static_cast<std::uint32_t>(v)); }
    void add(Flag v) const { d.byte(v); }
    void add(char c) const { d.byte(static_cast<std::uint8_t>(c)); }
    // The float's bits (std::bit_cast, which Emscripten's C++ library lacks).
    void add(float v) const {
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof v);
        // Bits, not value: 0.0 and -0.0 compare equal but digest differently.
        std::memcpy(&bits, &v, sizeof bits);
        d.word(bits);
    }
    void add(std::string_view s) const {
        // The length keeps neighbouring texts apart: "ab", "c" differs from "a", "bc".
        d.word(static_cast<std::uint32_t>(s.size()));
        for (char c : s) add(c);
    }
    template <class Item, std::size_t N>
    void add(const std::array<Item, N>& table) const {
        for (const Item& item : table) add(item);
    }
    template <FieldRecord Record>
    void add(const Record& record) const {
        // Members come back through operator(), so derived fields inside nested records are
        // skipped too.
        forEachField(record, *this);
    }
};

}  // namespace

std::uint64_t gameDigest() {
    Fnv1a d;
    forEachField(game, DigestFields{d});
    return d.value();
}

std::string digestText(std::uint64_t digest) {
    return protocol::hexNumber(digest, 16);
}
