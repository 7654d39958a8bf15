// Whole numbers as the command lines, key scripts and recordings write them:
// decimal digits only, leading zeros allowed, no sign, no blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cli {

// The value of `text` if it is one or more digits and at most `max`.
std::optional<std::uint64_t> parseWholeNumber(std::string_view text, std::uint64_t max);

}  // namespace cli
