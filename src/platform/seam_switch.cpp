// The seam's calls, each handed to the backend chosen at start-up.
#include "platform/seam_calls.h"

namespace platform {
namespace {

// Null until useSeamCalls runs, and the calls below follow it unchecked, so a backend must be
// chosen before the first of them.
const SeamCalls* chosen = nullptr;

}  // namespace

// Keeps the address, not a copy: a table that went out of scope would leave the pointer dangling.
void useSeamCalls(const SeamCalls& calls) { chosen = &calls; }

// Each call goes straight through its table entry, so a backend with nothing to do for one still
// needs an empty function there.
void initScreen() { chosen->initScreen(); }
void setNoDelay(bool on) { chosen->setNoDelay(on); }
void setKeypad(bool on) { chosen->setKeypad(on); }
void noEcho() { chosen->noEcho(); }
void noNewlineTranslation() { chosen->noNewlineTranslation(); }
void setCursorVisibility(int v) { chosen->setCursorVisibility(v); }
void startColour() { chosen->startColour(); }
void initPair(int pair, Colour fg, Colour bg) { chosen->initPair(pair, fg, bg); }
void closeScreen() { chosen->closeScreen(); }
int readKey() { return chosen->readKey(); }
void flushInput() { chosen->flushInput(); }
void clearScreen() { chosen->clearScreen(); }
void putCell(int row, int col, Cell c) { chosen->putCell(row, col, c); }
void putCells(int row, int col, std::span<const Cell> cells) { chosen->putCells(row, col, cells); }
void putText(int row, int col, std::string_view text) { chosen->putText(row, col, text); }
void refreshScreen() { chosen->refreshScreen(); }
void sleepMs(int ms) { chosen->sleepMs(ms); }

}  // namespace platform
