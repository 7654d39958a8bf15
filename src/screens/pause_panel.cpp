#include "screens/pause_panel.h"

#include <string>

#include "platform/terminal.h"
#include "screens/bindings.h"
#include "screens/drawing.h"

namespace screens {
namespace {

// A small box in the middle of the battlefield (rows 0..20, columns 0..39).
constexpr int kPanelTop = 7, kPanelLeft = 8, kPanelHeight = 7, kPanelWidth = 24;

}  // namespace

// The keys that answer on the panel, from the bindings: the program's own
// first (go on, help), then the game's (quit).
void drawPausePanel(std::string_view sharedAt) {
    drawBox(kPanelTop, kPanelLeft, kPanelHeight, kPanelWidth);
    drawText(kPanelTop + 1, kPanelLeft + 9, "Paused", true);
    int row = kPanelTop + 3;
    for (const ProgramKey k : {ProgramKey::Pause, ProgramKey::Help, ProgramKey::None})
        for (const KeyBinding& b : keyBindings())
            if (b.programKey == k && !b.held.empty() && !b.hintKey.empty() &&
                row < kPanelTop + kPanelHeight - 1) {
                std::string line(b.hintKey);
                line.resize(4, ' ');
                drawText(row++, kPanelLeft + 4, line + std::string(b.held), false);
            }
    if (const std::string line = watchedAtLine(sharedAt); !line.empty()) drawBottomLine(line);
}

std::string watchedAtLine(std::string_view sharedAt) {
    if (sharedAt.empty()) return {};
    const std::string address(sharedAt);
    for (const std::string& line : {"Watch this game as it is played at " + address, "Watch it at " + address, address})
        if (line.size() <= static_cast<std::size_t>(platform::kScreenCols)) return line;
    return {};
}

}  // namespace screens
