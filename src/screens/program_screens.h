// The program's own screens, handed to the backend that shows them.
#pragma once

#include "platform/program_screens.h"

namespace screens {

// `watching`: a recording is watched, and the hint names the viewer's keys.
platform::ProgramScreens programScreens(bool watching);

}  // namespace screens
