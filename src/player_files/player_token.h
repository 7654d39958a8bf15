// The player's token: the secret that proves to a server that a name is
// this player's, so that nobody else can send games under it. 128 random
// bits from the kernel (getrandom), written as 32 lowercase hex digits, made
// once and kept in the state folder's file "player-token", readable by the
// player alone (0600). A server keeps only a hash of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace player_files {

// 32 lowercase hex digits.
bool isPlayerToken(std::string_view text);

// The token kept in `folder` (the state folder, which must be the player's
// own), made and put in place first if there is none yet. Two programs that
// ask at once get the same token: the file is made under an exclusive lock
// on "player-token.lock", written beside it and renamed into place. Nothing,
// with the reason in `error`, when it cannot be read or made.
std::optional<std::string> playerToken(const std::string& folder, std::string& error);

}  // namespace player_files
