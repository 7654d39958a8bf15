/* A gamepad inside the handheld guest, made with uinput on command, so that
 * the tests can plug one in before the game starts or while it runs, and
 * press its buttons. Two kinds:
 *   hat      an Xbox 360 pad (its vendor and product, its buttons in their
 *            evdev order, the d-pad as a hat), which SDL's controller
 *            table knows;
 *   buttons  a pad SDL has never seen, with the d-pad as buttons of their
 *            own (BTN_DPAD_*), as a handheld's built-in pad may give it,
 *            which SDL maps from what the device says it has.
 *   uinput_pad < COMMANDS
 * reads one command a line: "plug hat", "plug buttons", "unplug",
 * "tap NAME" (press and release), "quit"; NAME is up, down, left, right
 * (the d-pad), a, b, x, y, back, start. It answers each line with "ok" or
 * "error ..." on standard output. Built static for the guest's
 * architecture by the test itself. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/uinput.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

static int pad = -1;
static int dpadButtons = 0; /* the pad plugged in gives its d-pad as buttons */

static const struct {
    const char* name;
    int code;
} buttons[] = {
    {"a", BTN_SOUTH}, {"b", BTN_EAST}, {"x", BTN_NORTH}, {"y", BTN_WEST}, {"back", BTN_SELECT}, {"start", BTN_START},
};
/* The Xbox 360 pad's own buttons, in its driver's order. */
static const int padButtons[] = {BTN_SOUTH, BTN_EAST,   BTN_NORTH, BTN_WEST,   BTN_TL,    BTN_TR,
                                 BTN_SELECT, BTN_START, BTN_MODE,  BTN_THUMBL, BTN_THUMBR};
static const struct {
    const char* name;
    int axis;
    int value;
    int button;
} directions[] = {{"up", ABS_HAT0Y, -1, BTN_DPAD_UP},
                  {"down", ABS_HAT0Y, 1, BTN_DPAD_DOWN},
                  {"left", ABS_HAT0X, -1, BTN_DPAD_LEFT},
                  {"right", ABS_HAT0X, 1, BTN_DPAD_RIGHT}};

static int emit(int type, int code, int value) {
    struct input_event e;
    memset(&e, 0, sizeof e);
    e.type = (unsigned short)type;
    e.code = (unsigned short)code;
    e.value = value;
    return write(pad, &e, sizeof e) == (ssize_t)sizeof e ? 0 : -1;
}

static int setAxis(int fd, int axis, int min, int max) {
    struct uinput_abs_setup abs;
    memset(&abs, 0, sizeof abs);
    abs.code = (unsigned short)axis;
    abs.absinfo.minimum = min;
    abs.absinfo.maximum = max;
    if (max > 1) abs.absinfo.flat = 128;
    return ioctl(fd, UI_ABS_SETUP, &abs);
}

static const char* plug(const char* kind) {
    if (pad >= 0) return "already plugged";
    const int withButtons = strcmp(kind, "buttons") == 0;
    if (!withButtons && strcmp(kind, "hat") != 0) return "no such kind of pad";
    int fd = open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return strerror(errno);
    int failed = ioctl(fd, UI_SET_EVBIT, EV_KEY) < 0 || ioctl(fd, UI_SET_EVBIT, EV_ABS) < 0;
    for (size_t i = 0; i < sizeof padButtons / sizeof padButtons[0]; ++i)
        failed |= ioctl(fd, UI_SET_KEYBIT, padButtons[i]) < 0;
    const int sticks[] = {ABS_X, ABS_Y, ABS_RX, ABS_RY};
    for (size_t i = 0; i < 4; ++i)
        failed |= ioctl(fd, UI_SET_ABSBIT, sticks[i]) < 0 || setAxis(fd, sticks[i], -32768, 32767) < 0;
    if (withButtons) {
        for (size_t i = 0; i < 4; ++i) failed |= ioctl(fd, UI_SET_KEYBIT, directions[i].button) < 0;
    } else {
        const int triggers[] = {ABS_Z, ABS_RZ};
        for (size_t i = 0; i < 2; ++i)
            failed |= ioctl(fd, UI_SET_ABSBIT, triggers[i]) < 0 || setAxis(fd, triggers[i], 0, 255) < 0;
        const int hatAxes[] = {ABS_HAT0X, ABS_HAT0Y};
        for (size_t i = 0; i < 2; ++i)
            failed |= ioctl(fd, UI_SET_ABSBIT, hatAxes[i]) < 0 || setAxis(fd, hatAxes[i], -1, 1) < 0;
    }
    struct uinput_setup setup;
    memset(&setup, 0, sizeof setup);
    setup.id.bustype = BUS_USB;
    if (withButtons) {
        setup.id.vendor = 0x1209; /* pid.codes' test numbers: no real pad */
        setup.id.product = 0x0001;
        snprintf(setup.name, sizeof setup.name, "Ten Lanes test pad");
    } else {
        setup.id.vendor = 0x045e;
        setup.id.product = 0x028e;
        setup.id.version = 0x0114;
        snprintf(setup.name, sizeof setup.name, "Microsoft X-Box 360 pad");
    }
    failed |= ioctl(fd, UI_DEV_SETUP, &setup) < 0 || ioctl(fd, UI_DEV_CREATE) < 0;
    if (failed) {
        const char* why = strerror(errno);
        close(fd);
        return why;
    }
    pad = fd;
    dpadButtons = withButtons;
    return NULL;
}

static const char* pressAndRelease(int type, int code, int value) {
    if (emit(type, code, value) || emit(EV_SYN, SYN_REPORT, 0) || emit(type, code, 0) || emit(EV_SYN, SYN_REPORT, 0))
        return strerror(errno);
    return NULL;
}

static const char* tap(const char* name) {
    if (pad < 0) return "not plugged";
    for (size_t i = 0; i < sizeof buttons / sizeof buttons[0]; ++i)
        if (strcmp(name, buttons[i].name) == 0) return pressAndRelease(EV_KEY, buttons[i].code, 1);
    for (size_t i = 0; i < sizeof directions / sizeof directions[0]; ++i)
        if (strcmp(name, directions[i].name) == 0)
            return dpadButtons ? pressAndRelease(EV_KEY, directions[i].button, 1)
                               : pressAndRelease(EV_ABS, directions[i].axis, directions[i].value);
    return "no such button";
}

int main(void) {
    char line[128];
    setvbuf(stdout, NULL, _IOLBF, 0);
    while (fgets(line, sizeof line, stdin) != NULL) {
        line[strcspn(line, "\r\n")] = '\0';
        const char* error = NULL;
        if (strncmp(line, "plug ", 5) == 0) {
            error = plug(line + 5);
        } else if (strcmp(line, "unplug") == 0) {
            if (pad < 0) {
                error = "not plugged";
            } else {
                ioctl(pad, UI_DEV_DESTROY);
                close(pad);
                pad = -1;
            }
        } else if (strncmp(line, "tap ", 4) == 0) {
            error = tap(line + 4);
        } else if (strcmp(line, "quit") == 0) {
            break;
        } else {
            error = "unknown command";
        }
        if (error != NULL)
            printf("error %s\n", error);
        else
            printf("ok\n");
    }
    if (pad >= 0) {
        ioctl(pad, UI_DEV_DESTROY);
        close(pad);
    }
    return 0;
}
