#include "screens/program_screens.h"

#include "screens/help_screen.h"
#include "screens/notices.h"
#include "screens/pause_panel.h"

namespace screens {

platform::ProgramScreens programScreens() {
    return {
        .paused = drawPausePanel,
        .help = drawHelp,
        .replayPaused = drawReplayPaused,
        .endOfRecording = drawEndOfRecording,
        .catchingUp = drawCatchingUp,
        .tooSmall = drawTooSmall,
    };
}

}  // namespace screens
