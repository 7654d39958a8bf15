// Bytes and numbers as lowercase hexadecimal digits, as tokens, digests,
// ids and escapes write them: the one table of digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

inline constexpr char kHexDigits[] = "0123456789abcdef";

// Two digits for `byte`, high first.
inline void appendHexByte(std::string& out, unsigned char byte) {
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xf];
}

// Two digits for each byte.
inline std::string hexText(const unsigned char* bytes, std::size_t size) {
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) appendHexByte(out, bytes[i]);
    return out;
}

// `value` in exactly `digits` digits, leading zeros kept.
inline std::string hexNumber(std::uint64_t value, int digits) {
    std::string out(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kHexDigits[value & 0xf];
    return out;
}

// Whether `text` is `digits` lowercase hex digits.
inline bool isHexText(std::string_view text, std::size_t digits) {
    if (text.size() != digits) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The number that exactly `digits` lowercase hex digits (at most 16) write,
// as hexNumber writes it; nothing for any other text.
inline std::optional<std::uint64_t> hexNumberValue(std::string_view text, std::size_t digits) {
    if (digits > 16 || !isHexText(text, digits)) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) value = value << 4 | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    return value;
}

}  // namespace protocol
