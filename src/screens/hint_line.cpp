#include "screens/hint_line.h"

#include <string_view>

#include "platform/key_codes.h"
#include "platform/terminal.h"
#include "screens/bindings.h"

namespace screens {
namespace {

// The first key of the binding that gives `code`, or of the program's key.
std::string_view firstKey(int code, ProgramKey programKey) {
    for (const KeyBinding& b : keyBindings())
        if (b.programKey == programKey && (programKey != ProgramKey::None || b.code == code)) return *b.keys.begin();
    return {};
}

}  // namespace

std::string hintLine(bool watching) {
    // The viewer's keys are the playback's own, not the game's (key_reads).
    if (watching) return "Space pause  + faster  - slower  q stop";
    std::string line;
    line += firstKey(platform::kNoKey, ProgramKey::Help);
    line += " help  ";
    line += firstKey(platform::kNoKey, ProgramKey::Pause);
    line += " pause  ";
    line += firstKey(platform::key::Quit, ProgramKey::None);
    line += " quit";
    return line;
}

}  // namespace screens
