/*
 * Turns the settings text into a ConfigRead, stopping at the first bad line. readConfig fetches
 * the text through readKeptFile, hands it to parseConfig, and puts the path in front of any error.
 * Callers must look at `error` first, since `config` may hold the settings read before the bad
 * line.
 */
#include "player_files/config_file.h"

#include "cli/message_text.h"
#include "player_files/kept_file.h"
#include "player_files/state_dir.h"

namespace player_files {
namespace {

// The result is a view into the caller's text, so it lives only as long as that text does.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

ConfigRead parseConfig(std::string_view text) {
    ConfigRead result;
    long number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline empties `text`, which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#') continue;
        const auto bad = [&](const std::string& why) {
            result.error = std::to_string(number) + ": " + why + ": " + cli::quoteForMessage(content);
            return result;
        };
        // Only the first "=" splits the line, so "name = a=b" gives the value "a=b".
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos) return bad("expected NAME = VALUE");
        const std::string_view key = trimmed(content.substr(0, equals));
        const std::string_view value = trimmed(content.substr(equals + 1));
        if (value.empty()) return bad("the value is empty");
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // names would be refused.
        for (char c : value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return bad("the value holds a control character");
        if (key == "server")
            result.config.server = std::string(value);
        else if (key == "name")
            result.config.name = std::string(value);
        else if (key == "plain-http")
            result.config.plainHttp.emplace_back(value);
        else
            return bad("unknown setting (server, name or plain-http)");
    }
    return result;
}

std::optional<std::string> configPath() {
    const std::optional<std::string> folder = playerFolder("XDG_CONFIG_HOME", ".config");
    if (!folder) return std::nullopt;
    return *folder + "/config";
}

ConfigRead readConfig(const std::string& path) {
    std::string error;
    const std::optional<std::string> text = readKeptFile(path, kMaxConfigBytes, error);
    // No text and no error leaves an empty result, which is not a failure.
    if (!text) {
        ConfigRead result;
        if (!error.empty()) result.error = "cannot read " + cli::quoteForMessage(path) + ": " + error;
        return result;
    }
    ConfigRead result = parseConfig(*text);
    // parseConfig's "3: why" becomes the quoted path, then ":3: why".
    if (!result.error.empty()) result.error = cli::quoteForMessage(path) + ":" + result.error;
    return result;
}

}  // namespace player_files
