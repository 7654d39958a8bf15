// Where the files a player keeps live: $XDG_STATE_HOME/tenlanes, or
// ~/.local/state/tenlanes when XDG_STATE_HOME is unset, empty or not an
// absolute path.
//
// The folder and its recordings folder are used only when they are the
// player's own: a real folder (not a link), owned by the player, that nobody
// else may write to. In a folder others can write, a link or a planted file
// could make the game write, read or delete a file anywhere the player can.
#pragma once

#include <optional>
#include <string>

namespace player_files {

// The folder's path, or nothing when there is no home to put it in.
std::optional<std::string> stateDir();

// The game's folder of a kind the XDG variable `variable` names:
// $variable/tenlanes when it is an absolute path, else
// HOME/`underHome`/tenlanes (HOME, or the account's home when HOME is unset
// or not absolute); nothing when there is no home.
std::optional<std::string> playerFolder(const char* variable, const char* underHome);

// Makes `path` and any missing parents, the new ones with mode 0700 (only
// the player reads them), then checks that `path` itself is the player's
// own folder (ownFolderProblem). Empty on success, else why not.
std::string makeFolders(const std::string& path);

// Empty when `path` is a folder, not a link, owned by this user and not
// writable by group or others; else why it may not be used and what to do.
// A folder that does not exist is `missing` when that is allowed.
std::string ownFolderProblem(const std::string& path, bool missingIsFine = false);

}  // namespace player_files
