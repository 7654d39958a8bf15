/*
 * Builds the text of a refusal's log line, escaping each piece of text and cutting it to its own
 * limit so that none can break the line or flood it.
 */
#include "server/request_log.h"

namespace server {

// The limit counts bytes before escaping, so the result can be four times as long, plus the dots.
// A newline comes out as \x0a.
std::string escapedForLog(std::string_view text, std::size_t limit) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    const std::string_view shown = text.substr(0, limit);
    for (const char ch : shown) {
        // A negative char would shift to a negative index into kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

std::string refusalLine(int status, std::string_view method, std::string_view target, std::string_view address,
                        std::string_view reason) {
    std::string line = "tenlanes-server: " + std::to_string(status) + " " + escapedForLog(method, 16) + " " +
                       escapedForLog(target, kLoggedTargetBytes) + " from " + escapedForLog(address, 64) + ": " +
                       (reason.empty() ? std::string("no reason given") : escapedForLog(reason, 400));
    return line;
}

}  // namespace server
