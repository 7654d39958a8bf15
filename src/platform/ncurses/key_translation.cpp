#include "platform/ncurses/key_translation.h"

#include <curses.h>
#include <term.h>  // tigetstr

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

void teachKeypad() {
    // Under tmux and screen, whose descriptions lack kent, the keypad's Enter
    // arrives as Esc O M.
    if (key_defined("\033OM") == 0) define_key("\033OM", KEY_ENTER);
    // The keypad's 8 4 6 2 in application mode, as every DEC-style keypad
    // sends them. A description may name these bytes otherwise (vt100 calls
    // Esc O r its centre key): the key's face wins, so they are bound over.
    // Where a description has its own strings for the four keys (the
    // extended names ka2, kb1, kb3, kc2), those are bound too.
    struct Arrow {
        const char* bytes;
        const char* capability;
        int key;
    };
    static constexpr Arrow arrows[] = {
        {"\033Ox", "ka2", KEY_UP},
        {"\033Ot", "kb1", KEY_LEFT},
        {"\033Ov", "kb3", KEY_RIGHT},
        {"\033Or", "kc2", KEY_DOWN},
    };
    for (const Arrow& a : arrows) {
        define_key(a.bytes, a.key);
        const char* own = tigetstr(a.capability);
        if (own != nullptr && own != reinterpret_cast<const char*>(-1) && own[0] != '\0') define_key(own, a.key);
    }
}

ProgramKey holdKey(int k) {
    if (k == 'p' || k == 'P') return ProgramKey::Pause;
    if (k == '?' || k == KEY_F(1)) return ProgramKey::Help;
    return ProgramKey::None;
}

}  // namespace platform
