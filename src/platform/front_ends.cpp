/*
 * Finds a front end's row by name and holds the chosen row and its settings globally.
 */
#include "platform/front_ends.h"

#include <utility>

namespace platform {
namespace {

constexpr Backend kNothingChosen{.name = "none"};
OpenSettings settingsInUse;

}  // namespace

// Starts non-null, so frontEnd() can dereference it before any choice.
const Backend* frontEndInUse = &kNothingChosen;

const Backend* frontEndNamed(FrontEndTable table, std::string_view name) {
    for (const Backend* row : table)
        if (row->name == name) return row;
    return nullptr;
}

void useFrontEnd(const Backend& backend, OpenSettings settings) {
    frontEndInUse = &backend;
    // A call without settings puts the defaults back.
    settingsInUse = std::move(settings);
}

const OpenSettings& openSettings() { return settingsInUse; }

}  // namespace platform
