// What tenlanes --submit makes of a server's answer to a recording it sent:
// accepted (with the game's place and where it can be watched), refused
// (with the server's one-line reason), or no answer it can use (the server
// could not be reached, is busy, or answered something that is not its
// own). Everything in the answer is untrusted: it is read with a JSON
// parser, bounded, and nothing in it reaches the terminal unescaped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace online_client {

struct ServerAnswer {
    enum class Kind { Accepted, Refused, Unreachable };
    Kind kind = Kind::Unreachable;
    bool alreadyThere = false;  // accepted: the server had the same game
    long place = 0;             // accepted: its place in the table of all games, from 1
    std::string gamePath;       // accepted: "/games/ID"
    std::string reason;         // refused or unreachable: one line, printable
};

// The answer to a POST of a recording: HTTP `status` with `body`, and the
// Retry-After header's seconds when the server gave them.
ServerAnswer readServerAnswer(long status, std::string_view body, std::optional<long> retryAfter);

// The server's words on one line: control characters escaped, cut short
// after `most` bytes.
std::string serverWords(std::string_view text, std::size_t most);
// Whether `path` is a stored game's place on a server: "/games/" and its
// number.
bool isGamePath(std::string_view path);

// Why `name` cannot go to a server (empty when it can): it must be 1 to 24
// characters of UTF-8 with no control character, and no space at either end.
std::string nameProblem(std::string_view name);

}  // namespace online_client
