/*
 * Checks and converts text that crosses the server's edge: names and recording lines, HTML output,
 * and the targets, queries and authorization values of requests. The two checkers walk their input
 * through one strict UTF-8 decoder and return a reason, empty when there is none. The query reader
 * splits first and decodes each piece after, and parsers answer nothing at all for malformed input
 * rather than a partial result.
 */
#include "server/text.h"

#include "protocol/hex.h"

namespace server {
namespace {

// The code point starting at text[i], its length in `length`; nothing when
// the bytes there are not well-formed UTF-8 (overlong forms and surrogates
// included).
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t i, std::size_t& length) {
    // Going through unsigned char keeps bytes from 0x80 up positive where char is signed, which
    // the comparisons and masks below rely on.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        length = 1;
        return b0;
    }
    // The lead byte gives the sequence's length, its first payload bits, and the smallest code
    // point that needs that length.
    std::size_t n;
    char32_t cp, min;
    if ((b0 & 0xe0) == 0xc0) {
        n = 2, cp = b0 & 0x1f, min = 0x80;
    } else if ((b0 & 0xf0) == 0xe0) {
        n = 3, cp = b0 & 0x0f, min = 0x800;
    } else if ((b0 & 0xf8) == 0xf0) {
        n = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    // Checked before the loop so that a sequence cut off by the end of the text is not read past
    // it.
    if (i + n > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 3 * 64 + 0x29 =
        // 0xE9.
        cp = (cp << 6) | (byte(i + k) & 0x3f);
    }
    // `min` catches the overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence
    // must reach.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
    length = n;
    return cp;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string nameProblem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    int characters = 0;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = 0;
        const auto cp = decodeUtf8(name, i, length);
        if (!cp) return "the name is not UTF-8";
        // C0 controls, DEL, C1 controls, and the line and paragraph separators.
        if (*cp < 0x20 || (*cp >= 0x7f && *cp <= 0x9f) || *cp == 0x2028 || *cp == 0x2029)
            return "the name has a control character";
        // Counts code points, not bytes, so an accented letter in two bytes counts once, while a
        // letter followed by a combining mark counts twice.
        if (++characters > protocol::kMaxNameCharacters)
            return "the name is longer than " + std::to_string(protocol::kMaxNameCharacters) + " characters";
        i += length;
    }
    // Looking at single bytes is enough here, as a space byte is never part of a longer UTF-8
    // sequence. Just U+0020 is looked for, not other kinds of space.
    if (name.front() == ' ' || name.back() == ' ') return "the name begins or ends with a space";
    return {};
}

// Looser than nameProblem: tabs, C1 controls and an empty line pass. The reasons start with "it",
// for the caller to say what was wrong with which line.
std::string lineTextProblem(std::string_view line) {
    for (std::size_t i = 0; i < line.size();) {
        std::size_t length = 0;
        const auto cp = decodeUtf8(line, i, length);
        if (!cp) return "it is not UTF-8";
        if ((*cp < 0x20 && *cp != '\t') || *cp == 0x7f) return "it has a control character";
        i += length;
    }
    return {};
}

// Both kinds of quote are escaped, so the result also fits inside a quoted attribute. Text already
// escaped is escaped again: "&lt;" becomes "&amp;lt;".
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Follows the form convention of '+' for a space. The result may hold any byte, a zero or broken
// UTF-8 included, so callers must check what they decode.
std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both digits must be there: "%41" has size 3 and passes at i = 0, "%4" does not.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string percentEncode(std::string_view text) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Unsigned, so that the shift below gives an index from 0 to 15 for high bytes too.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += c;
        } else {
            // A space becomes "%20" and a '+' becomes "%2B", so percentDecode gives back the
            // original text.
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// Cuts at the first '?'; later ones stay in the query. Both views point into the caller's text and
// must not outlive it.
std::pair<std::string_view, std::string_view> splitTarget(std::string_view target) {
    const auto q = target.find('?');
    if (q == std::string_view::npos) return {target, {}};
    return {target.substr(0, q), target.substr(q + 1)};
}

std::optional<std::map<std::string, std::string>> parseQuery(std::string_view query) {
    std::map<std::string, std::string> out;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        // Cut before decoding, so an encoded "%26" or "%3D" stays part of its key or value. A pair
        // without '=' gets an empty value.
        const auto eq = pair.find('=');
        auto key = percentDecode(pair.substr(0, eq));
        auto value = percentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!key || !value) return std::nullopt;
        // The last of repeated keys wins: "a=1&&a=2" gives a = "2", its empty pair skipped.
        out[*key] = std::move(*value);
    }
    return out;
}

std::optional<std::string> bearerToken(std::string_view authorization) {
    constexpr std::string_view kBearer = "Bearer ";
    // The scheme is matched exactly, case included, so "bearer " gives nothing.
    if (!authorization.starts_with(kBearer)) return std::nullopt;
    const std::string_view token = authorization.substr(kBearer.size());
    if (!protocol::isHexText(token, protocol::kTokenDigits)) return std::nullopt;
    return std::string(token);
}

}  // namespace server
