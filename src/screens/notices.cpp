/*
 * Turns the state of a watched recording or live game, or the size of a terminal, into short
 * English notices and draws them. Key names are looked up in the tables of answers and bindings at
 * each draw, so the words follow the bindings instead of naming fixed keys. The live and too-small
 * notices are split in two: one function makes the text without touching the screen, and a thin
 * one draws what it returns. The catching-up and too-small notices blank the picture first; the
 * others hand a single line to drawBottomLine.
 */
#include "screens/notices.h"

#include <algorithm>
#include <string_view>

#include "platform/key_codes.h"
#include "platform/program_keys.h"
#include "platform/terminal.h"
#include "screens/bindings.h"
#include "screens/drawing.h"
#include "screens/wrap.h"

namespace screens {

namespace {

// The key a hint names for the viewer's `answer`.
std::string viewerKey(platform::ProgramKey answer) {
    // Two look-ups: the answer gives a key code in kViewerAnswers, and the code gives the hint of
    // its binding. The first entry with the answer wins, and an answer not in the table yields an
    // empty name, leaving a gap in the sentence.
    for (const platform::ProgramAnswer& a : platform::kViewerAnswers)
        if (a.answer == answer) return std::string(bindingOf(ProgramKey::None, a.code).hintKey);
    return {};
}

}  // namespace

void drawReplayPaused() {
    drawBottomLine("Replay paused: " + viewerKey(ProgramKey::GoOnOrPause) + " goes on, " +
                   viewerKey(ProgramKey::Stop) + " stops.");
}

void drawEndOfRecording() { drawBottomLine("End of the recording: any key closes it."); }

void drawCatchingUp(long read, long lastRead) {
    platform::clearScreen();
    drawText(0, 0, "Ten Lanes: catching up with the recording...", false);
    drawText(1, 0,
             "Read " + std::to_string(read) + " of " + std::to_string(lastRead) + ". " +
                 viewerKey(ProgramKey::Stop) + " stops.",
             false);
}

std::string livePlayerText(const platform::LiveSituation& situation) {
    using Link = platform::LiveSituation::Link;
    using protocol::LiveStatus;
    switch (situation.link) {
        case Link::Lost: return "The link to the server is lost: trying again...";
        case Link::Late: return "The game is late: no news of the player's keys for a moment.";
        case Link::Fine: break;
    }
    switch (situation.status) {
        case LiveStatus::Paused: return "The player has paused the game.";
        case LiveStatus::Help: return "The player is reading the help.";
        case LiveStatus::Placing: return "The player is placing a unit.";
        case LiveStatus::Away: return "The player is away: the game is held.";
        case LiveStatus::Waiting: return "The player's game waits for a key.";
        case LiveStatus::Playing: break;
    }
    // Reached only with a fine link and a player who is playing; drawLivePlayer takes the empty
    // text as nothing to draw.
    return {};
}

void drawLivePlayer(const platform::LiveSituation& situation) {
    if (const std::string text = livePlayerText(situation); !text.empty()) drawBottomLine(text);
}

std::vector<std::string> tooSmallLines(int cols, int rows, int rowsNeeded) {
    const std::string size = "Ten Lanes needs " + std::to_string(platform::kScreenCols) + " x " +
                             std::to_string(rowsNeeded) + "; this terminal is " + std::to_string(cols) +
                             " x " + std::to_string(rows) + ".";
    // Keeps the width usable whatever the terminal reports: 0 columns become 1, 30 stay 30, and a
    // very wide window is held to the picture's own width.
    const int width = std::clamp(cols, 1, platform::kScreenCols);
    std::vector<std::string> lines = wrapWords(size, width);
    // Wrapped apart from the size sentence, so the advice starts on a line of its own.
    for (std::string& line : wrapWords("Make the window larger, or press " + std::string(bindingOf(ProgramKey::None, platform::key::Quit).hintKey) + " to quit.", width))
        lines.push_back(std::move(line));
    return lines;
}

void drawTooSmall(int cols, int rows, int rowsNeeded) {
    for (int r = 0; r < platform::kScreenRows; ++r) drawText(r, 0, std::string(platform::kScreenCols, ' '), false);
    const std::vector<std::string> lines = tooSmallLines(cols, rows, rowsNeeded);
    // A very narrow terminal can break the text into more lines than the picture has rows; those
    // past the last row are not drawn.
    for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(platform::kScreenRows); ++i)
        drawText(static_cast<int>(i), 0, lines[i], false);
}

}  // namespace screens
