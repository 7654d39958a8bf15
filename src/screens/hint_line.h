// The quiet line a terminal taller than the picture shows under it: the
// keys that the picture's own help line does not name.
#pragma once

#include <string>

namespace screens {

// "? help  p pause  q quit" from the bindings; while watching a recording,
// the viewer's keys.
std::string hintLine(bool watching);

}  // namespace screens
