// The player's tokens: what proves to a server that a name is this
// player's, so that nobody else can send games under it. The player keeps
// one secret, 256 random bits from the kernel (getrandom) as 64 lowercase
// hex digits, made once and kept in the state folder's file
// "player-secret", readable by the player alone (0600), and never sent.
// Each server gets a token of its own, derived from the secret and the
// server's origin: the first 32 hex digits of HMAC-SHA-256(secret, origin),
// so that a token one server has seen is worth nothing on another. A server
// keeps only a hash of it.
//
// Before there were tokens per server, one token ("player-token") went to
// every server. It is kept, as the former token: sent once to each server
// beside the new one, so that the server moves the names it holds under it
// to the new token; the origins it has been sent to are listed in
// "player-token.moved".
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

// The secret kept in `folder`, made first if there is none yet, as the
// token is.
std::optional<std::string> playerSecret(const std::string& folder, std::string& error);

// The token for the server at `origin` ("https://host[:port]", as
// online_client::ServerAddress gives it): 32 lowercase hex digits.
std::string serverToken(std::string_view secret, std::string_view origin);

// The former token, when there is one and it has not yet been sent to
// `origin`; nothing otherwise.
std::optional<std::string> formerTokenFor(const std::string& folder, std::string_view origin);
// Notes that the server at `origin` has had the former token.
void formerTokenSent(const std::string& folder, std::string_view origin);

}  // namespace player_files
