#include "platform/ncurses/key_translation.h"

#include <curses.h>

#include "platform/key_codes.h"
#include "platform/terminal.h"

namespace platform {

int translateKey(int k) {
    switch (k) {
        case ERR:
        case KEY_RESIZE: return kNoKey;
        case KEY_UP: case 'w': case 'k': return key::Up;
        case KEY_LEFT: case 'a': case 'h': return key::Left;
        case KEY_DOWN: case 's': case 'j': return key::Down;
        case KEY_RIGHT: case 'd': case 'l': return key::Right;
        case 'q': case 'Q': return key::Quit;
        // Backspace sends Ctrl-H (8) on many terminals: it cancels like the
        // others and never quits, which only q does.
        case 27: case 8: case KEY_BACKSPACE: case 127: case KEY_DC: return key::Cancel;
        case '+': case '=': return key::Faster;
        case '-': case '_': return key::Slower;
        case 13: case KEY_ENTER: case ' ': case 'b': case 'B': return key::Build;
        default: break;
    }
    // The terminal's other small codes (Tab 9, Ctrl-J 10, ...) pass through;
    // any other key keeps its curses value, which lies above the game's table.
    return k;
}

PauseKey pauseKey(int k) {
    if (k == 'p' || k == 'P') return PauseKey::Pause;
    if (k == '?' || k == KEY_F(1)) return PauseKey::Help;
    return PauseKey::None;
}

}  // namespace platform
