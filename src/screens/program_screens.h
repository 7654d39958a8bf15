// The program's own screens, handed to the backend that shows them.
#pragma once

#include "platform/program_screens.h"

namespace screens {

platform::ProgramScreens programScreens();

}  // namespace screens
