#include "screens/hint_line.h"

#include <string_view>

#include "platform/key_codes.h"
#include "platform/program_keys.h"
#include "platform/terminal.h"
#include "screens/bindings.h"
#include "screens/notices.h"

namespace screens {
namespace {

// The first word of what a key does: "pause, go on" -> "pause".
std::string_view firstWord(std::string_view text) { return text.substr(0, text.find_first_of(" ,")); }

// The name a hint gives a binding. A touch screen draws the pad's buttons
// with their short labels (web/page/index.html: "L", "R"), and the help,
// for which a pad has no button, as the keyboard's "?".
std::string_view controlName(const KeyBinding& b, HintControls controls) {
    if (controls == HintControls::Keyboard || b.controllerButton.empty()) return b.hintKey;
    if (b.controllerButton == "Left shoulder") return "L";
    if (b.controllerButton == "Right shoulder") return "R";
    return b.controllerButton;
}

// `line` and `more` together when they fit the picture's width; else `more`
// alone, and `line` alone when even that does not fit.
std::string withRoom(std::string line, std::string_view more) {
    if (more.empty()) return line;
    const auto width = static_cast<std::size_t>(platform::kScreenCols);
    if (line.size() + 2 + more.size() <= width) return line + "  " + std::string(more);
    return more.size() <= width ? std::string(more) : line;
}

}  // namespace

std::string hintLine(bool watching, std::string_view sharedAt, HintControls controls) {
    std::string line;
    auto add = [&line, controls](const KeyBinding& b, std::string_view what) {
        if (!line.empty()) line += "  ";
        line += std::string(controlName(b, controls)) + " " + std::string(firstWord(what));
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
    return withRoom(std::move(line), "watch it at " + std::string(sharedAt));
}

std::string liveHintLine(const platform::LiveSituation& situation, HintControls controls) {
    return withRoom(hintLine(true, {}, controls), livePlayerText(situation));
}

}  // namespace screens
