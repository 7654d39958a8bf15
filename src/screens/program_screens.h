// The program's own screens, handed to the backend that shows them.
#pragma once

#include <string_view>

#include "platform/program_screens.h"
#include "screens/hint_line.h"

namespace screens {

// `watching`: a recording is watched, and the hint names the viewer's keys;
// `sharedAt`: where the game is watched as it is played (see hintLine), which
// the pause panel and the help's second page say too; `controls`: what the
// hint line names, the keyboard's keys or a touch screen's buttons.
platform::ProgramScreens programScreens(bool watching, std::string_view sharedAt = {},
                                        HintControls controls = HintControls::Keyboard);

}  // namespace screens
