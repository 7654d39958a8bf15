/*
 * Fills the table of screens with draw functions and hint texts, binding in what those functions
 * need beyond the arguments of each call.
 */
#include "screens/program_screens.h"

#include "screens/help_screen.h"
#include "screens/notices.h"
#include "screens/pause_panel.h"

namespace screens {

platform::ProgramScreens programScreens(bool watching, std::string_view sharedAt, HintControls controls) {
    // The closures can be called after the caller's text is gone, so they capture a string of
    // their own, not the view.
    const std::string at(sharedAt);
    return {
        .paused = [at] { drawPausePanel(at); },
        .helpPages = {drawHelp, [at] { drawHelpMore(std::string_view(at)); }},
        .replayPaused = drawReplayPaused,
        .endOfRecording = drawEndOfRecording,
        .catchingUp = drawCatchingUp,
        .tooSmall = drawTooSmall,
        .livePlayer = drawLivePlayer,
        .hint = hintLine(watching, sharedAt, controls),
        .liveHint = [controls](const platform::LiveSituation& situation) { return liveHintLine(situation, controls); },
    };
}

}  // namespace screens
