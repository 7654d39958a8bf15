#include "app/closing_line.h"

#include <string_view>

#include "cli/message_text.h"

namespace app {
namespace {

bool plainForShell(std::string_view word) {
    if (word.empty()) return false;
    for (unsigned char c : word) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("/._-+,:@%=").find(static_cast<char>(c)) != std::string_view::npos;
        if (!plain) return false;
    }
    return true;
}

// The word as a shell reads it, in single quotes unless it needs none. Any
// control character is printed as an escape, never as itself: such a name
// cannot be pasted, but it cannot act on the terminal either.
std::string shellWord(std::string_view word) {
    if (plainForShell(word)) return std::string(word);
    std::string quoted = "'";
    for (char c : cli::escapeForMessage(word)) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

}  // namespace

std::optional<std::string> closingLine(const std::optional<std::string>& summary,
                                       const std::optional<std::string>& goOnWith,
                                       const std::optional<std::string>& submitWith,
                                       const std::optional<std::string>& watchAt) {
    if (!summary) return watchAt ? std::optional("Watch it at " + *watchAt) : std::nullopt;
    std::string line = *summary;
    if (goOnWith) {
        line += " Go on with: ";
        line += *goOnWith;
    }
    // Both fit an 80-column line together: the same words submit the game.
    if (submitWith) line += goOnWith ? " (or --submit)" : " Submit it: " + *submitWith;
    // After a command, a full stop would read as part of its file's name.
    if (watchAt) line += (goOnWith || submitWith ? "; watch it at " : " Watch it at ") + *watchAt;
    return line;
}

namespace {

std::string commandFor(const std::string& program, const char* option, bool inRecordingsFolder,
                       const std::string& recording) {
    std::string command = shellWord(program.empty() ? "tenlanes" : program) + " " + option;
    if (!inRecordingsFolder) {
        command += ' ';
        command += shellWord(recording);
    }
    return command;
}

}  // namespace

std::string resumeCommand(const std::string& program, bool inRecordingsFolder, const std::string& recording) {
    return commandFor(program, "--resume", inRecordingsFolder, recording);
}

std::string submitCommand(const std::string& program, bool inRecordingsFolder, const std::string& recording) {
    return commandFor(program, "--submit", inRecordingsFolder, recording);
}

}  // namespace app
