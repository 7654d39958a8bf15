/*
 * Turns any text into printable ASCII on one line, so that a newline or terminal sequence in a
 * file name cannot act on the screen. Backslashes are doubled, which keeps an escape apart from
 * the same characters in the input.
 */
#include "cli/message_text.h"

#include "protocol/hex.h"

namespace cli {
namespace {

void appendEscaped(std::string& out, std::string_view text, bool quoted) {
    for (char ch : text) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte == '\\' || (quoted && byte == '"')) {
            out += '\\';
            out += ch;
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte > 0x7e) {
            out += "\\x";
            protocol::appendHexByte(out, byte);
        } else {
            out += ch;
        }
    }
}

}  // namespace

std::string escapeForMessage(std::string_view text) {
    std::string out;
    appendEscaped(out, text, false);
    return out;
}

std::string quoteForMessage(std::string_view text) {
    std::string out = "\"";
    appendEscaped(out, text, true);
    out += '"';
    return out;
}

std::string quoteExcerpt(std::string_view text) {
    constexpr std::size_t kShown = 60;
    std::string out = "\"";
    // The limit counts input bytes before escaping, so the output can be longer: 60 double quotes
    // print as 120 characters.
    appendEscaped(out, text.substr(0, kShown), true);
    if (text.size() > kShown) out += "...";
    out += '"';
    return out;
}

}  // namespace cli
