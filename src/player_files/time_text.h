// Times as the files a player keeps write them: in UTC, so that names and
// lines sort in the order things happened, wherever the player is.
#pragma once

#include <string>

namespace player_files {

// Now, in UTC, through strftime's `format`.
std::string utcNow(const char* format);

// Whether `text` has the shape of `shape`, where each 'd' stands for a
// decimal digit and every other character for itself.
bool fitsShape(const std::string& text, const char* shape);

}  // namespace player_files
