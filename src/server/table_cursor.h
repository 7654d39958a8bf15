// Where a page of a table ended, as the next page's address carries it:
// "WAVES,SUBMITTED,GAME" of its last game (after=12,2027-01-03T10:00:00Z,345),
// read back without trusting a byte of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/store.h"

namespace server {

std::string cursorText(const TableKey& key);
// The key, or nothing when `text` is not one this server writes.
std::optional<TableKey> parseCursor(std::string_view text);

}  // namespace server
