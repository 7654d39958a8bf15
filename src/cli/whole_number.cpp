#include "cli/whole_number.h"

namespace cli {

std::optional<std::uint64_t> parseWholeNumber(std::string_view text, std::uint64_t max) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        // Every bound we take is far below 2^63, so this never overflows.
        value = value * 10 + static_cast<std::uint64_t>(ch - '0');
        if (value > max) return std::nullopt;
    }
    return value;
}

}  // namespace cli
