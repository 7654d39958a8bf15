#include "screens/pause_panel.h"

#include <string>

#include "screens/bindings.h"
#include "screens/drawing.h"

namespace screens {
namespace {

// A small box in the middle of the battlefield (rows 0..20, columns 0..39).
constexpr int kPanelTop = 7, kPanelLeft = 8, kPanelHeight = 7, kPanelWidth = 24;

}  // namespace

// The keys that answer on the panel, from the bindings: the program's own
// first (go on, help), then the game's (quit).
void drawPausePanel() {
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
}

}  // namespace screens
