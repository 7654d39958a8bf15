// Text put into a one-line error message or note. Paths and script text come
// from outside: a control character in them must reach the terminal as an
// escape, never as itself.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// `text` with backslashes, control characters and bytes above 126 written as
// escapes (\\, \t, \r, \x1b, ...), so that it prints as it is, on one line.
std::string escapeForMessage(std::string_view text);

// `text` in double quotes, escaped as above and with its quotes escaped too;
// whole, so that a long path still shows its file name.
std::string quoteForMessage(std::string_view text);

// The same, cut short with "..." after 60 characters: a line of a script,
// which may be thousands of characters long.
std::string quoteExcerpt(std::string_view text);

}  // namespace cli
