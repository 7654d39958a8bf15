/*
 * Appends strings, characters and numbers as JSON text to the caller's string, keeping what it
 * already holds. Both string functions end in the protocol's escaper.
 */
#include "sim/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "protocol/json_text.h"

namespace sim {

void appendJsonString(std::string& out, std::string_view text) {
    protocol::appendJsonString(out, text, protocol::kJsonForBytes);
}

void appendJsonChar(std::string& out, char ch) {
    appendJsonString(out, ch == '\0' ? std::string_view{} : std::string_view{&ch, 1});
}

void appendJsonInt(std::string& out, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars has room.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void appendJsonFloat(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "\"nan\"";
    } else if (std::isinf(value)) {
        out += value > 0 ? "\"inf\"" : "\"-inf\"";
    } else {
        char text[32];
        // The longest results, such as -1.17549435e-38, take 15 characters, so nothing is cut and
        // `length` is what was written.
        int length = std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        out.append(text, static_cast<std::size_t>(length));
    }
}

}  // namespace sim
