// Text as a JSON string, the one escaper: the server's answers and the
// simulator's records both write their strings here. They differ in what
// their text is, so the rules come in two sets, kept side by side:
//   kJsonForPage   player text (UTF-8, checked) in an answer that may end up
//                  inside a page: <, > and & escaped too, and every other
//                  control byte, DEL included, as \u00XX;
//   kJsonForBytes  a record's raw bytes, which may be anything: \b \f \r in
//                  their short forms, and every byte past DEL as \u00XX, so
//                  that the output is ASCII whatever the bytes are.
// (nlohmann-json's dump writes neither: it passes <, > and & as they are
// and takes the bytes as UTF-8, throwing on any that are not.)
#pragma once

#include <string>
#include <string_view>

#include "protocol/hex.h"

namespace protocol {

struct JsonEscapes {
    bool shortControls;  // \b, \f and \r as such (\n and \t always are)
    bool markup;         // <, > and & as \u00XX
    bool del;            // DEL as \u007f
    bool high;           // bytes past DEL as \u00XX
};
inline constexpr JsonEscapes kJsonForPage{false, true, true, false};
inline constexpr JsonEscapes kJsonForBytes{true, false, false, true};

inline void appendJsonString(std::string& out, std::string_view text, JsonEscapes how) {
    out += '"';
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (byte) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\t': out += "\\t"; continue;
            case '\b': if (how.shortControls) { out += "\\b"; continue; } break;
            case '\f': if (how.shortControls) { out += "\\f"; continue; } break;
            case '\r': if (how.shortControls) { out += "\\r"; continue; } break;
            default: break;
        }
        const bool escaped = byte < 0x20 || (byte == 0x7f && how.del) || (byte > 0x7f && how.high) ||
                             (how.markup && (byte == '<' || byte == '>' || byte == '&'));
        if (escaped) {
            out += "\\u00";
            appendHexByte(out, byte);
        } else {
            out += ch;
        }
    }
    out += '"';
}

inline std::string jsonString(std::string_view text, JsonEscapes how) {
    std::string out;
    appendJsonString(out, text, how);
    return out;
}

}  // namespace protocol
