// Text quoted into a one-line error message.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// `text` in double quotes, with control characters, quotes, backslashes and
// bytes above 126 written as escapes so that the message stays one line, and
// cut short with "..." after 60 characters.
std::string quoteForMessage(std::string_view text);

}  // namespace cli
