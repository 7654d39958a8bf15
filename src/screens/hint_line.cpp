#include "screens/hint_line.h"

#include <string_view>

#include "platform/key_codes.h"
#include "platform/program_keys.h"
#include "platform/terminal.h"
#include "screens/bindings.h"

namespace screens {
namespace {

// The first word of what a key does: "pause, go on" -> "pause".
std::string_view firstWord(std::string_view text) { return text.substr(0, text.find_first_of(" ,")); }

}  // namespace

std::string hintLine(bool watching, std::string_view sharedAt) {
    std::string line;
    auto add = [&line](const KeyBinding& b, std::string_view what) {
        if (!line.empty()) line += "  ";
        line += std::string(b.hintKey) + " " + std::string(firstWord(what));
    };
    if (watching) {
        // The viewer's keys in the order the program answers them.
        for (const platform::ProgramAnswer& a : platform::kViewerAnswers) {
            const KeyBinding& b = bindingOf(ProgramKey::None, a.code);
            add(b, b.watching);
        }
        return line;
    }
    add(bindingOf(ProgramKey::Help), "help");
    add(bindingOf(ProgramKey::Pause), "pause");
    add(bindingOf(ProgramKey::None, platform::key::Quit), "quit");
    if (sharedAt.empty()) return line;
    const std::string where = "watch it at " + std::string(sharedAt);
    if (line.size() + 2 + where.size() <= static_cast<std::size_t>(platform::kScreenCols)) return line + "  " + where;
    return where.size() <= static_cast<std::size_t>(platform::kScreenCols) ? where : line;
}

}  // namespace screens
