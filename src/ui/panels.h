// Bordered boxes and the text inside them: the status panel, the build bar
// with the selected unit's information, and the modal messages.
#pragma once

#include <string_view>

#include "state/catalogue.h"

struct Panel;

// A value of -1 writes no number.
inline constexpr int kNoValue = -1;

void drawPanel(const Panel& panel);
// Writes text (and " value" unless it is kNoValue) on a line inside the panel.
// Line 0 and column 0 are the first interior row and column; nothing clips.
void printPanelLine(const Panel& panel, int line, int column, std::string_view text, int value);
void drawStatusPanel();
void drawBuildBar();
void drawUnitInfo(UnitType type);
// The box of a modal message, over the last picture: messagePanel at
// column 15, row 7, five rows high.
void drawMessagePanel(int width);
