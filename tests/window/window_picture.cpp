// What an X11 window really shows, as the X server has it (not as the
// program inside believes): its place and size on the screen, the box
// around every pixel that is not black, and a digest of all its pixels.
//   window_picture WINDOW_ID
// prints "X Y WIDTH HEIGHT LEFT TOP RIGHT BOTTOM DIGEST" (the box's edges
// inclusive, -1 when every pixel is black); status 1 when the window cannot
// be read (not shown, or gone).
//   window_picture WINDOW_ID LEFT TOP WIDTH HEIGHT
// the same of that box of the window's alone (tools/watch-figures.sh looks
// at one number on the screen so).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

bool failed = false;
int noteError(Display*, XErrorEvent*) {
    failed = true;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) {
        std::fputs("usage: window_picture WINDOW_ID [LEFT TOP WIDTH HEIGHT]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("window_picture: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(noteError);
    const Window window = std::strtoul(argv[1], nullptr, 0);
    XWindowAttributes attributes{};
    int x = 0, y = 0;
    Window child = None;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        XCloseDisplay(display);
        return 1;
    }
    int boxLeft = 0, boxTop = 0;
    if (argc == 6) {
        boxLeft = std::atoi(argv[2]);
        boxTop = std::atoi(argv[3]);
        const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);
        if (boxLeft < 0 || boxTop < 0 || width <= 0 || height <= 0 || boxLeft + width > attributes.width ||
            boxTop + height > attributes.height) {
            XCloseDisplay(display);
            return 1;
        }
        attributes.width = width;
        attributes.height = height;
    }
    XImage* image = XGetImage(display, window, boxLeft, boxTop, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display, False);
    if (image == nullptr || failed) {
        XCloseDisplay(display);
        return 1;
    }
    int left = -1, top = -1, right = -1, bottom = -1;
    std::uint64_t digest = 1469598103934665603ull;  // FNV-1a
    for (int py = 0; py < attributes.height; ++py)
        for (int px = 0; px < attributes.width; ++px) {
            const unsigned long pixel = XGetPixel(image, px, py) & 0xffffff;
            for (int shift : {0, 8, 16}) digest = (digest ^ ((pixel >> shift) & 0xff)) * 1099511628211ull;
            if (pixel == 0) continue;
            if (left < 0 || px < left) left = px;
            if (right < px) right = px;
            if (top < 0) top = py;
            bottom = py;
        }
    XDestroyImage(image);
    std::printf("%d %d %d %d %d %d %d %d %016llx\n", x, y, attributes.width, attributes.height, left, top, right,
                bottom, static_cast<unsigned long long>(digest));
    XCloseDisplay(display);
    return 0;
}
