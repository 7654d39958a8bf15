// The window's row in a build without SDL (TENLANES_WINDOW off): it says so
// whenever the window is asked for.
#include <optional>
#include <string>

#include "platform/run_ended.h"
#include "platform/window/window_backend.h"

namespace platform::window {
namespace {

std::optional<std::string> notBuilt(bool) { return "this tenlanes was built without its window"; }

}  // namespace

constexpr Backend kBackend{.name = "window", .problem = notBuilt};

}  // namespace platform::window
