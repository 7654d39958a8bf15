/*
 * Reads a key script into a list of events, all or nothing. parseKeyScript() cuts the text into
 * lines and numbers them from 1; parseLine() appends one event, skips the line, or returns a
 * reason. The first reason ends the parse with the events cleared. Events are neither sorted nor
 * checked for repeats.
 */
#include "sim/key_script.h"

#include "sim/message_text.h"
#include "sim/whole_number.h"

namespace sim {
namespace {

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// The next run of non-blank characters from `pos`, after skipping blanks.
std::string_view nextField(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    std::size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos])) ++pos;
    // Leaves `pos` just past the field, so repeated calls walk along the line; an empty result
    // means no field was left.
    return line.substr(start, pos - start);
}

// Empty when the line is good; otherwise the reason it is bad.
std::string parseLine(std::string_view line, std::vector<platform::headless::KeyEvent>& events) {
    // Comes before the comment test, so an overlong comment is refused too.
    if (line.size() > kMaxScriptLine) return "longer than " + std::to_string(kMaxScriptLine) + " characters";
    std::size_t pos = 0;
    std::string_view readText = nextField(line, pos);
    // Only a first field can open a comment: "25 13 # x" has a third field and is refused.
    if (readText.empty() || readText[0] == '#') return {};
    std::string_view codeText = nextField(line, pos);
    std::string_view extra = nextField(line, pos);
    if (codeText.empty() || !extra.empty())
        return "expected two numbers READ CODE: " + quoteForMessage(line);
    auto read = parseWholeNumber(readText, kMaxScriptRead);
    // The limit passed above bounds only the top of the range, so 0 is ruled out here.
    if (!read || *read == 0)
        return "READ is not a whole number from 1 to 999999999: " + quoteForMessage(readText);
    auto code = parseWholeNumber(codeText, kMaxScriptCode);
    if (!code) return "CODE is not a whole number from 0 to 2147483647: " + quoteForMessage(codeText);
    events.push_back({static_cast<long>(*read), static_cast<int>(*code)});
    return {};
}

}  // namespace

KeyScript parseKeyScript(std::string_view text) {
    KeyScript script;
    long number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        ++number;
        std::size_t end = text.find('\n', start);
        // Taken before a CR is trimmed, since `end` may then no longer point at the LF.
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        // A last line without LF still counts, but a CR at its end stays in the line.
        if (end == std::string_view::npos) end = text.size();
        // A CR counts as part of the line end only right before the LF.
        if (end < text.size() && end > start && text[end - 1] == '\r') --end;
        std::string reason = parseLine(text.substr(start, end - start), script.events);
        if (!reason.empty()) {
            script.badLine = number;
            script.error = std::move(reason);
            script.events.clear();
            return script;
        }
        start = next;
    }
    return script;
}

}  // namespace sim
