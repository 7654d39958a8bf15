// The player's settings for sending games to a server, kept in
// $XDG_CONFIG_HOME/tenlanes/config (~/.config/tenlanes/config when
// XDG_CONFIG_HOME is unset, empty or not an absolute path). One setting a
// line, a name, "=" and its value, with blanks allowed around each:
//
//   # where tenlanes --submit sends games, and the name they go under
//   server = https://tenlanes.example.org
//   name = Ann
//   # the player's say-so for a server on plain http:// (not this machine)
//   plain-http = games.lan
//
// Blank lines and lines whose first non-blank character is "#" are
// ignored; a setting given twice takes the later value. Any other line, an
// unknown name or a value that is empty is an error of the file. The
// command line's --server and --name win over the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace player_files {

// A file far larger than a few settings is not one.
inline constexpr std::size_t kMaxConfigBytes = 64 * 1024;

struct PlayerConfig {
    std::optional<std::string> server;
    std::optional<std::string> name;
    // The hosts a token may be sent to over plain http:// although they are
    // not this machine: each plain-http line adds one.
    std::vector<std::string> plainHttp;
};

struct ConfigRead {
    PlayerConfig config;
    std::string error;  // one line ("LINE: why"); empty when the text reads
};

ConfigRead parseConfig(std::string_view text);

// The file's path, or nothing when there is no home to find it in.
std::optional<std::string> configPath();

// The settings in the file at `path`: none when it does not exist; an error
// naming the file when it cannot be read (a link, not a regular file, too
// large) or has a bad line.
ConfigRead readConfig(const std::string& path);

}  // namespace player_files
