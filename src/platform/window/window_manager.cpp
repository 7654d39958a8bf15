// Whether the X server has a window manager that takes a window full screen
// when asked, as SDL asks (_NET_WM_STATE_FULLSCREEN). Without one (a kiosk,
// a handheld, an X server started for one program) the window keeps its size
// while SDL believes it covers the display.
// Before Xlib, whose macros (None, Bool, ...) would rewrite the names of ours.
#include "window_screen.h"  // the window's own, not published

#include <X11/Xatom.h>
#include <X11/Xlib.h>


namespace platform::window {
namespace {

bool errorSeen = false;

int noteError(Display*, XErrorEvent*) {
    errorSeen = true;
    return 0;
}

// The one window `property` of `window` names, or None.
Window windowNamedBy(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        // Format 32 properties come as longs, whatever the size of a long.
        if (type == XA_WINDOW && format == 32 && count == 1) named = static_cast<Window>(*reinterpret_cast<long*>(data));
        XFree(data);
    }
    return named;
}

bool rootSupports(Display* display, Window root, Atom wanted) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // A manager's list of what it supports holds a few hundred atoms.
    if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (type == XA_ATOM && format == 32) {
            const long* atoms = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count && !found; ++i) found = static_cast<Atom>(atoms[i]) == wanted;
        }
        XFree(data);
    }
    return found;
}

}  // namespace

bool windowManagerTakesFullscreen() {
    // A connection of its own, for a moment: the window's is SDL's.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return true;  // cannot tell: SDL asks as always
    const Window root = DefaultRootWindow(display);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    // A manager that has gone leaves its properties on the root window; the
    // window it named then no longer exists, and asking about it is an error
    // to be noted, not one that ends the program.
    XSync(display, False);
    errorSeen = false;
    XErrorHandler previous = XSetErrorHandler(noteError);
    const Window manager = windowNamedBy(display, root, check);
    bool running = manager != None && windowNamedBy(display, manager, check) == manager;
    XSync(display, False);
    running = running && !errorSeen;
    XSetErrorHandler(previous);
    const bool takes =
        running && rootSupports(display, root, XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    XCloseDisplay(display);
    return takes;
}

}  // namespace platform::window
