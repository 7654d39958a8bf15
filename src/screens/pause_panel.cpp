#include "screens/pause_panel.h"

#include "screens/drawing.h"

namespace screens {
namespace {

// A small box in the middle of the battlefield (rows 0..20, columns 0..39).
constexpr int kPanelTop = 7, kPanelLeft = 8, kPanelHeight = 7, kPanelWidth = 24;

}  // namespace

void drawPausePanel() {
    drawBox(kPanelTop, kPanelLeft, kPanelHeight, kPanelWidth);
    drawText(kPanelTop + 1, kPanelLeft + 9, "Paused", true);
    drawText(kPanelTop + 3, kPanelLeft + 4, "p   go on", false);
    drawText(kPanelTop + 4, kPanelLeft + 4, "?   help", false);
    drawText(kPanelTop + 5, kPanelLeft + 4, "q   quit", false);
}

}  // namespace screens
