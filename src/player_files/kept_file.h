// Reading and writing the files a player keeps in the state folder. Whatever
// lies there is treated as untrusted: no link is followed, no open or read
// waits (a FIFO or a device under a kept name is refused, not read), every
// read is bounded, and a file is replaced only through a new file of a name
// of our own, made with O_EXCL, synced and renamed over the old one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace player_files {

// The whole regular file at `path`, at most `maxBytes` long. Nothing, with
// `error` empty, when it does not exist; nothing with the reason otherwise
// (a link, not a regular file, too large, or the C library's words).
std::optional<std::string> readKeptFile(const std::string& path, std::size_t maxBytes, std::string& error);

// Opens the regular file at `path` (made 0600 if missing) for a lock, without
// following a link or waiting; -1 with the reason in `error` otherwise.
// `create` false: a missing file gives -1 with `error` empty.
int openLockFile(const std::string& path, bool create, std::string& error);

// Puts `text` in place as `folder`/`name`: written to a fresh file beside it,
// synced, renamed over it, and the folder synced. Empty, or why not.
std::string replaceKeptFile(const std::string& folder, const std::string& name, const std::string& text);

// flock(2), carried on through interruptions. False when not taken.
bool lockFile(int fd, int how);

}  // namespace player_files
