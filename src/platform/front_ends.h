// A program's front ends, as a table of rows (one Backend each, in the order
// the program prefers them), and the one its run is shown in. Every program
// chooses a row before the screen opens (tenlanes the terminal or the window,
// the simulator, the server's replays and the tests the headless one, the
// page its own): the seam's calls, the canvas and the key feed then go to it.
#pragma once

#include <span>
#include <string_view>

#include "platform/backend.h"

namespace platform {

using FrontEndTable = std::span<const Backend* const>;

// The row of `table` named `name`; null when it has none.
const Backend* frontEndNamed(FrontEndTable table, std::string_view name);

// From now on the seam's calls go to `backend`, which opens with `settings`.
// The row must live as long as the program.
void useFrontEnd(const Backend& backend, OpenSettings settings = {});
// The row in use; before any was chosen, one that shows nothing.
extern const Backend* frontEndInUse;
inline const Backend& frontEnd() { return *frontEndInUse; }
const OpenSettings& openSettings();

}  // namespace platform
