// The X server's connection, for a wait that sleeps until the server sends
// something. SDL's own wait (SDL_WaitEventTimeout) is not used: on X11 it
// wakes itself by sending an event to the window over a second connection,
// and when the window closes that event can reach the server after the
// window is gone; Xlib then ends the program with a BadWindow error (status
// 1) before the recording is closed. Waiting in poll(2) on the connection
// sends nothing, and takes no CPU until something comes.
// Before Xlib, whose macros (None, Bool, ...) would rewrite the names of ours.
#include "window_screen.h"  // the window's own, not published

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>


#include <poll.h>

namespace platform::window {

DisplayConnection displayConnection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return {};
    return {ConnectionNumber(info.info.x11.display), info.info.x11.display};
}

// Xlib may hold events it has read already (a reply awaited in XSync reads
// what came before it), which the connection then no longer shows.
bool displaySentSomething(const DisplayConnection& connection) {
    if (connection.fd < 0) return true;
    if (XEventsQueued(static_cast<Display*>(connection.display), QueuedAlready) > 0) return true;
    pollfd fd{connection.fd, POLLIN, 0};
    return poll(&fd, 1, 0) > 0;
}

}  // namespace platform::window
