#include "window_keys.h"  // the window's own, not published

#define NCURSES_NOMACROS
#include <curses.h>

namespace platform::window {

int keyOfPress(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_UP: return KEY_UP;
        case SDLK_DOWN: return KEY_DOWN;
        case SDLK_LEFT: return KEY_LEFT;
        case SDLK_RIGHT: return KEY_RIGHT;
        case SDLK_RETURN: return 13;
        case SDLK_KP_ENTER: return KEY_ENTER;
        case SDLK_ESCAPE: return 27;
        case SDLK_BACKSPACE: return KEY_BACKSPACE;
        case SDLK_DELETE: return KEY_DC;
        case SDLK_TAB: return 9;
        case SDLK_F1: return KEY_F(1);
        default: break;
    }
    // Ctrl with a letter gives the control code a terminal sends (Ctrl-H 8,
    // Ctrl-J 10); no text input comes with it.
    if ((key.mod & KMOD_CTRL) != 0 && key.sym >= SDLK_a && key.sym <= SDLK_z)
        return static_cast<int>(key.sym - SDLK_a + 1);
    return -1;
}

int textKey(char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte >= 32 && byte < 127 ? byte : -1;
}

bool isFullscreenToggle(const SDL_Keysym& key) {
    return key.sym == SDLK_F11 ||
           ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0);
}

}  // namespace platform::window
