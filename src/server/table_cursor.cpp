/*
 * Writes a table position as text and reads it back, refusing what does not have the written form.
 * The reader cuts at the first and last comma, then checks each of the three parts by itself.
 */
#include "server/table_cursor.h"

#include "cli/whole_number.h"
#include "protocol/limits.h"

namespace server {
namespace {

// "YYYY-MM-DDTHH:MM:SSZ", each digit a digit.
bool isTimestamp(std::string_view t) {
    // A '0' here stands for a digit, other characters for themselves. Only the shape is checked,
    // so a month of 99 passes.
    constexpr std::string_view kShape = "0000-00-00T00:00:00Z";
    if (t.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (kShape[i] == '0' ? (t[i] < '0' || t[i] > '9') : t[i] != kShape[i]) return false;
    return true;
}

}  // namespace

std::string cursorText(const TableKey& key) {
    return std::to_string(key.waves) + "," + key.submitted + "," + std::to_string(key.id);
}

std::optional<TableKey> parseCursor(std::string_view text) {
    const auto first = text.find(',');
    const auto last = text.rfind(',');
    // No comma, or a single one, cannot give three parts. In "12,2027-01-03T10:00:00Z,345" the
    // commas are at 2 and 23, leaving 20 characters between; further commas would end up in that
    // middle part and fail isTimestamp.
    if (first == std::string_view::npos || first == last) return std::nullopt;
    const auto waves = cli::parseWholeNumber(text.substr(0, first), 1000000000u);
    const std::string_view submitted = text.substr(first + 1, last - first - 1);
    const auto id = cli::parseWholeNumber(text.substr(last + 1), protocol::kMaxJsonInteger);
    if (!waves || !id || *id == 0 || !isTimestamp(submitted)) return std::nullopt;
    return TableKey{static_cast<int>(*waves), std::string(submitted), static_cast<std::int64_t>(*id)};
}

}  // namespace server
