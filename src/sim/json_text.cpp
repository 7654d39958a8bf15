/*
 * Appends single JSON values to the caller's string and adds no commas, colons or brackets, which
 * are left to the caller. Characters share the string function's escaping, while numbers are
 * formatted in small local arrays first.
 */
#include "sim/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace sim {

void appendJsonString(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        // Where char is signed, a byte such as 0xe9 would be negative, and the range test and the
        // table index below would both go wrong.
        auto byte = static_cast<unsigned char>(ch);
        switch (byte) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20 || byte > 0x7f) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xf];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void appendJsonChar(std::string& out, char ch) {
    appendJsonString(out, ch == '\0' ? std::string_view{} : std::string_view{&ch, 1});
}

void appendJsonInt(std::string& out, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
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
        // Nine significant digits with sign, point and exponent, as in -1.17549435e-38, take 15
        // characters, so nothing is cut off and length is what was written.
        char text[32];
        int length = std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        out.append(text, static_cast<std::size_t>(length));
    }
}

}  // namespace sim
