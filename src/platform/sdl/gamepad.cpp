#include "platform/sdl/gamepad.h"

#include <SDL.h>

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/key_codes.h"
#include "platform/terminal.h"

namespace platform::gamepad {
namespace {

// One open device. A device SDL knows as a game controller is opened as one
// (controller set); any other as a plain joystick (joystick set).
struct Device {
    SDL_JoystickID id;
    SDL_Joystick* joystick;
    SDL_GameController* controller;
    // A controller whose d-pad SDL maps to buttons of their own, with a hat
    // beside them that its mapping leaves unused (a handheld's pad that
    // gives the d-pad both ways): the hat is the d-pad too.
    bool hatIsDpad = false;
    Uint8 hat = SDL_HAT_CENTERED;  // the hat's directions held, as last reported
};

// Whether `controller`'s mapping leaves its first hat out of the d-pad.
bool hatUnmapped(SDL_GameController* controller) {
    if (SDL_JoystickNumHats(SDL_GameControllerGetJoystick(controller)) < 1) return false;
    for (int b = SDL_CONTROLLER_BUTTON_DPAD_UP; b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT; ++b)
        if (SDL_GameControllerGetBindForButton(controller, static_cast<SDL_GameControllerButton>(b)).bindType ==
            SDL_CONTROLLER_BINDTYPE_HAT)
            return false;
    return true;
}

bool started = false;

// SDL's hint (read from the environment too) that makes it find devices
// without udev.
constexpr const char* kDisableUdev = "SDL_JOYSTICK_DISABLE_UDEV";

// The socket a udev daemon (systemd-udevd, eudev) listens on while it runs;
// it broadcasts the devices' events and keeps their properties.
bool udevDaemonRuns() {
    struct stat st{};
    return stat("/run/udev/control", &st) == 0 && S_ISSOCK(st.st_mode);
}
std::vector<Device> devices;

Device* findDevice(SDL_JoystickID id) {
    auto it = std::find_if(devices.begin(), devices.end(),
                           [id](const Device& d) { return d.id == id; });
    return it == devices.end() ? nullptr : &*it;
}

// SDL announces a device both as a joystick and, when it is a game
// controller, as a controller; the instance id tells us we have it already.
void openDevice(int deviceIndex) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || findDevice(id) != nullptr) return;
    Device d{id, nullptr, nullptr};
    if (SDL_IsGameController(deviceIndex)) d.controller = SDL_GameControllerOpen(deviceIndex);
    // A controller that will not open as one still has its raw buttons.
    if (d.controller == nullptr) d.joystick = SDL_JoystickOpen(deviceIndex);
    else d.hatIsDpad = hatUnmapped(d.controller);
    if (d.controller != nullptr || d.joystick != nullptr) devices.push_back(d);
}

void closeDevice(SDL_JoystickID id) {
    Device* d = findDevice(id);
    if (d == nullptr) return;
    if (d->controller != nullptr) SDL_GameControllerClose(d->controller);
    if (d->joystick != nullptr) SDL_JoystickClose(d->joystick);
    devices.erase(devices.begin() + (d - devices.data()));
}

// A plain joystick's button b is key b, but only for the indices the game's
// key table uses that way: 0, 2, 4, 6 and 8..17.
int rawButtonKey(int b) {
    if (b == key::Up || b == key::Left || b == key::Down || b == key::Right) return b;
    if (b >= key::Quit && b <= key::kLastTableCode) return b;
    return kNoKey;
}

// A game controller's buttons by meaning, whatever index its hardware uses.
int controllerButtonKey(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return key::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return key::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return key::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return key::Right;
        case SDL_CONTROLLER_BUTTON_BACK: return key::Quit;  // or cancel a purchase
        case SDL_CONTROLLER_BUTTON_START: return kStartButton;  // pause
        case SDL_CONTROLLER_BUTTON_B: return key::Cancel;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return key::Faster;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return key::Slower;
        case SDL_CONTROLLER_BUTTON_A: return key::Build;
        default: return kNoKey;
    }
}

// Keeps the set of open devices up to date and gives the key an event stands
// for, or kNoKey.
int handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_JOYDEVICEADDED:
            openDevice(e.jdevice.which);
            return kNoKey;
        case SDL_CONTROLLERDEVICEADDED:
            openDevice(e.cdevice.which);
            return kNoKey;
        case SDL_JOYDEVICEREMOVED:
            closeDevice(e.jdevice.which);
            return kNoKey;
        case SDL_CONTROLLERDEVICEREMOVED:
            closeDevice(e.cdevice.which);
            return kNoKey;
        case SDL_JOYBUTTONDOWN: {
            // SDL reports a controller's press twice, as a raw joystick button
            // and as a controller button; only the second one counts.
            const Device* d = findDevice(e.jbutton.which);
            if (d != nullptr && d->controller != nullptr) return kNoKey;
            return rawButtonKey(e.jbutton.button);
        }
        case SDL_CONTROLLERBUTTONDOWN:
            return controllerButtonKey(e.cbutton.button);
        case SDL_JOYHATMOTION: {
            // A direction of a controller's unmapped hat pressed; a plain
            // joystick's hats give nothing.
            Device* d = findDevice(e.jhat.which);
            if (d == nullptr || !d->hatIsDpad || e.jhat.hat != 0) return kNoKey;
            const Uint8 pressed = static_cast<Uint8>(e.jhat.value & ~d->hat);
            d->hat = e.jhat.value;
            if ((pressed & SDL_HAT_UP) != 0) return key::Up;
            if ((pressed & SDL_HAT_LEFT) != 0) return key::Left;
            if ((pressed & SDL_HAT_DOWN) != 0) return key::Down;
            if ((pressed & SDL_HAT_RIGHT) != 0) return key::Right;
            return kNoKey;
        }
        default:
            // Releases, axes, balls, hats and everything else give no key.
            return kNoKey;
    }
}

// Takes the next waiting event, if any, without polling the devices again.
bool takeEvent(SDL_Event& e) {
    return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

}  // namespace

bool start() {
    if (started) return true;
    // SDL would otherwise catch SIGINT and SIGTERM and turn them into a quit
    // event nobody reads; Ctrl-C must still end the game and restore the
    // terminal the usual way. At override priority, so that
    // SDL_NO_SIGNAL_HANDLERS=0 in the environment cannot undo it.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    // Without a udev daemon (a handheld's firmware, an initramfs) SDL's udev
    // monitor hears of no pad plugged in, and its list of devices lacks the
    // properties it picks pads by: SDL then finds them itself, watching
    // /dev/input with inotify. SDL_JOYSTICK_DISABLE_UDEV in the environment
    // still chooses otherwise.
    if (!udevDaemonRuns()) SDL_SetHint(kDisableUdev, "1");
    if (SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
    SDL_JoystickEventState(SDL_ENABLE);
    SDL_GameControllerEventState(SDL_ENABLE);
    started = true;
    // Other devices present now, and any plugged in later, open when their
    // device-added event is read.
    if (SDL_NumJoysticks() > 0) openDevice(0);
    return true;
}

int readKey() {
    if (!started) return kNoKey;
    // Pumping is what polls the devices; the game does it once per read.
    SDL_PumpEvents();
    SDL_Event e;
    while (takeEvent(e)) {
        int key = handleEvent(e);
        if (key != kNoKey) return key;
    }
    return kNoKey;
}

int keyOfEvent(const SDL_Event& e) { return started ? handleEvent(e) : kNoKey; }

void flush() {
    if (!started) return;
    SDL_PumpEvents();
    // Button and motion events are dropped, but devices still come and go:
    // a pad plugged in while the game flushes every pass must not be missed.
    SDL_Event e;
    while (takeEvent(e)) handleEvent(e);
}

bool anyOpen() { return started && !devices.empty(); }

void stop() {
    if (!started) return;
    while (!devices.empty()) closeDevice(devices.back().id);
    SDL_Quit();
    started = false;
}

}  // namespace platform::gamepad
