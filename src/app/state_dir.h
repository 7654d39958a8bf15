// Where the files a player keeps live: $XDG_STATE_HOME/tenlanes, or
// ~/.local/state/tenlanes when XDG_STATE_HOME is unset, empty or not an
// absolute path.
#pragma once

#include <optional>
#include <string>

namespace app {

// The folder's path, or nothing when there is no home to put it in.
std::optional<std::string> stateDir();

// Makes `path` and any missing parents, the new ones with mode 0700 (only
// the player reads them). Empty on success, else why not.
std::string makeFolders(const std::string& path);

}  // namespace app
