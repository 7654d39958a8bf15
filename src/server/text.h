// Player text checked and written out: names, JSON strings, HTML, queries.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/json_text.h"
#include "protocol/limits.h"

namespace server {

// Every id, line number and count read from a client is at most this.
using protocol::kMaxJsonInteger;

// Why `name` is not a name (empty when it is one): 1 to 24 characters of
// well-formed UTF-8, none of them a control character, no space at either end.
std::string nameProblem(std::string_view name);

// Why `line` (without its line end) cannot pass unchanged as the text of a
// stream's event: empty when it is well-formed UTF-8 with no control
// character but the tab. A lone CR would end the event's line early.
std::string lineTextProblem(std::string_view line);

// `text` as a JSON string, quotes included; <, > and & escaped too, so that
// it is harmless inside a page (protocol/json_text.h).
inline std::string jsonString(std::string_view text) { return protocol::jsonString(text, protocol::kJsonForPage); }
// `text` with &, <, >, " and ' as entities.
std::string htmlEscape(std::string_view text);

// %XX and + (a space) decoded; nothing for a bad escape.
std::optional<std::string> percentDecode(std::string_view text);
// `text` for a path's part or a query's value: every byte but letters,
// digits and -._~ as %XX.
std::string percentEncode(std::string_view text);
// A request's target as its path and its query (after the '?', empty
// without one), both within `target`.
std::pair<std::string_view, std::string_view> splitTarget(std::string_view target);
// The query's parameters decoded (a repeated one keeps its last value);
// nothing when one cannot be decoded.
std::optional<std::map<std::string, std::string>> parseQuery(std::string_view query);

// The token from "Bearer TOKEN" when it is 32 lowercase hex digits.
std::optional<std::string> bearerToken(std::string_view authorization);

}  // namespace server
