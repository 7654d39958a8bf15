/*
 * Turns a server's HTTP status and JSON body into a verdict, and checks the texts that pass
 * between player and server. readServerAnswer starts from Unreachable and moves to Accepted or
 * Refused only when the body bears it out; isGamePath vets the address it accepts, and serverWords
 * makes the server's own message fit to print. nameProblem works the other way, on a name about to
 * be sent, reading it one character at a time with nextCodePoint. Nothing is kept between calls.
 */
#include "online_client/server_answer.h"

#include <nlohmann/json.hpp>

#include "cli/message_text.h"

namespace online_client {
namespace {

constexpr std::size_t kMaxReasonBytes = 300;

// Decodes one UTF-8 character at `at`; its code point, or -1 when the bytes
// are not one.
long nextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    int more = 0;
    long code = 0;
    if (first < 0x80) {
        code = first;
    } else if (first >= 0xc2 && first <= 0xdf) {
        more = 1, code = first & 0x1f;
    } else if (first >= 0xe0 && first <= 0xef) {
        more = 2, code = first & 0x0f;
    } else if (first >= 0xf0 && first <= 0xf4) {
        more = 3, code = first & 0x07;
    } else {
        return -1;
    }
    // A character cut off by the end of the text is refused before its missing bytes are read.
    if (at + static_cast<std::size_t>(more) >= text.size() && more > 0) return -1;
    for (int i = 1; i <= more; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xc0) != 0x80) return -1;
        // Each further byte adds six bits: c3 a9 starts with 3, and 3 * 64 + 0x29 gives 0xe9.
        code = (code << 6) | (next & 0x3f);
    }
    // The smallest code point for each length, indexed by the number of further bytes, turns away
    // overlong forms: e0 80 80 decodes to 0, below 0x800. Surrogates are refused too.
    const long least[] = {0, 0x80, 0x800, 0x10000};
    if (code < least[more] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return -1;
    at += static_cast<std::size_t>(more) + 1;
    return code;
}

}  // namespace

std::string serverWords(std::string_view text, std::size_t most) {
    // The cut comes before the escaping, so no escape is split, but the result can be longer than
    // `most` bytes.
    std::string line = cli::escapeForMessage(text.substr(0, most));
    if (text.size() > most) line += "...";
    return line;
}

bool isGamePath(std::string_view path) {
    constexpr std::string_view kPrefix = "/games/";
    return path.starts_with(kPrefix) && path.size() > kPrefix.size() && path.size() <= kPrefix.size() + 19 &&
           path.find_first_not_of("0123456789", kPrefix.size()) == std::string_view::npos;
}

std::string nameProblem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.front() == ' ' || name.back() == ' ') return "the name begins or ends with a space";
    std::size_t characters = 0;
    for (std::size_t at = 0; at < name.size(); ++characters) {
        const long code = nextCodePoint(name, at);
        if (code < 0) return "the name is not UTF-8 text";
        if (code < 0x20 || (code >= 0x7f && code < 0xa0)) return "the name holds a control character";
    }
    // Code points are counted, not bytes: 24 two-byte letters take 48 bytes and still pass.
    if (characters > 24) return "the name is longer than 24 characters";
    return {};
}

ServerAnswer readServerAnswer(long status, std::string_view body, std::optional<long> retryAfter) {
    ServerAnswer answer;
    // With exceptions turned off, a body that is not JSON gives a discarded value, which is not an
    // object, so the lookups below find nothing.
    const nlohmann::json json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    const auto text = [&](const char* key) -> std::optional<std::string> {
        if (!json.is_object()) return std::nullopt;
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    if (status == 200 || status == 201) {
        const auto gamePath = text("url");
        const auto place = json.is_object() ? json.find("place") : json.end();
        // The unsigned test turns away negative numbers and fractions before the value is read.
        if (gamePath && isGamePath(*gamePath) && place != json.end() && place->is_number_unsigned() &&
            place->get<std::uint64_t>() >= 1 && place->get<std::uint64_t>() <= 1'000'000'000'000ull) {
            answer.kind = ServerAnswer::Kind::Accepted;
            answer.alreadyThere = status == 200;
            answer.place = static_cast<long>(place->get<std::uint64_t>());
            answer.gamePath = *gamePath;
            return answer;
        }
        // The kind stays Unreachable: a success status alone does not prove that the game was
        // stored.
        answer.reason = "the server's answer is not a game's place and address";
        return answer;
    }
    const std::optional<std::string> error = text("error");
    const std::string said = error ? serverWords(*error, kMaxReasonBytes) : "";
    // Too many games from here, or a queue that is full: nothing is wrong
    // with the game, so it is not refused; it can be sent again later.
    if (status == 429 || status >= 500 || !error) {
        // A 429 with the error "busy" and 30 seconds gives "the server answered 429: busy (try
        // again in 30 s)".
        answer.reason = "the server answered " + std::to_string(status);
        if (!said.empty()) answer.reason += ": " + said;
        if (retryAfter && *retryAfter >= 0 && *retryAfter < 1'000'000)
            answer.reason += " (try again in " + std::to_string(*retryAfter) + " s)";
        return answer;
    }
    answer.kind = ServerAnswer::Kind::Refused;
    answer.reason = said;
    return answer;
}

}  // namespace online_client
