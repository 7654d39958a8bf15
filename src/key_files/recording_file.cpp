/*
 * Reads a whole script into memory block by block, and stops soon after the size limit is passed
 * instead of reading to the end.
 */
#include "key_files/recording_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace key_files {

std::optional<std::string> readScriptFile(const std::string& path, std::string& error) {
    const bool standardInput = path == "-";
    std::FILE* in = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (!in) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char block[1 << 16];
    std::size_t got;
    while (text.size() <= kMaxFileBytes && (got = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, got);
    const bool failed = std::ferror(in) != 0;
    // Saved before fclose, which may change errno.
    const int readErrno = errno;
    if (!standardInput) std::fclose(in);
    // The loop stops only once the text is over the limit, so a file of exactly kMaxFileBytes is
    // still taken.
    if (text.size() > kMaxFileBytes) {
        error = "larger than " + std::string(protocol::kMaxRecordingFile.words) + " (" + std::to_string(kMaxFileBytes) + " bytes)";
        return std::nullopt;
    }
    if (failed) {
        error = std::strerror(readErrno);
        return std::nullopt;
    }
    return text;
}

}  // namespace key_files
