// Reading a key script or recording from a file, with the limits both
// programs keep: a file larger than 64 MiB is not one (and /dev/zero or an
// endless pipe must not fill the memory).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "protocol/limits.h"

namespace key_files {

inline constexpr std::size_t kMaxFileBytes = protocol::kMaxRecordingFile.bytes;

// The whole file ("-" is standard input), or nothing with the reason in
// `error` (the C library's words, or that it is too large).
std::optional<std::string> readScriptFile(const std::string& path, std::string& error);

}  // namespace key_files
