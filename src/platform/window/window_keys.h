// SDL's keyboard events as the keys curses delivers (KEY_UP, 'q', 27, ...),
// so that the window reads the keyboard with the terminal's own table.
#pragma once

#include <SDL.h>

namespace platform::window {

// The curses key a key press stands for, or -1 when it stands for none:
// printable characters arrive as text input instead (textKey), so that the
// keyboard's layout decides what '?' or '+' is.
int keyOfPress(const SDL_Keysym& key);
// The curses key of a character of text input, or -1 beyond ASCII.
int textKey(char ch);
// F11 and Alt+Enter: the window goes full screen or back.
bool isFullscreenToggle(const SDL_Keysym& key);

}  // namespace platform::window
