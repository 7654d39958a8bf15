// The quiet line a terminal taller than the picture shows under it: the
// keys that the picture's own help line does not name.
#pragma once

#include <string>
#include <string_view>

namespace screens {

// "? help  p pause  q quit" from the bindings; while watching a recording,
// the viewer's keys. A game shared on a server adds where it can be watched
// (`sharedAt`, printable) when the line still fits the picture's width;
// else that alone, and the keys alone when even that does not fit: an
// address cut short is no address.
std::string hintLine(bool watching, std::string_view sharedAt = {});

}  // namespace screens
