// The gamepad layer against real SDL, with SDL's virtual joysticks standing
// in for the pads: no hardware and no display needed.
#include "platform/sdl/gamepad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <vector>

#include "platform/terminal.h"

namespace {

namespace gamepad = platform::gamepad;
using platform::kNoKey;

constexpr int kButtons = 32;

// Every key the reads give, up to the first read that gives none.
std::vector<int> readAllKeys() {
    std::vector<int> keys;
    for (int key = gamepad::readKey(); key != kNoKey; key = gamepad::readKey()) keys.push_back(key);
    return keys;
}

class Gamepad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gamepad::start()); }
    void TearDown() override { gamepad::stop(); }  // SDL_Quit detaches the virtual devices

    // Plugs in a virtual device and lets the layer see it arrive with a read
    // (or a flush). The handle the test drives it with is the layer's own, so
    // finding one proves the layer opened the device.
    void plugIn(SDL_JoystickType type, bool byFlush = false) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? SDL_CONTROLLER_BUTTON_MAX : kButtons;
        desc.nhats = 1;
        desc.name = "virtual pad";
        deviceIndex_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(deviceIndex_, 0) << SDL_GetError();
        id_ = SDL_JoystickGetDeviceInstanceID(deviceIndex_);
        ASSERT_EQ(SDL_IsGameController(deviceIndex_) == SDL_TRUE, type == SDL_JOYSTICK_TYPE_GAMECONTROLLER);

        // Arrival queues device-added and axis events of its own.
        if (byFlush) {
            gamepad::flush();
        } else {
            ASSERT_EQ(readAllKeys(), std::vector<int>{});
        }
        joystick_ = SDL_JoystickFromInstanceID(id_);
        ASSERT_NE(joystick_, nullptr) << "the layer did not open the device";
    }

    // Changes a button as the device would; SDL turns the change into an
    // event when the devices are next polled, which a read or flush does.
    void setButton(int button, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED), 0);
    }
    // Polls the devices as if the game had been busy between two reads, so
    // that changes made before and after become events of their own.
    static void poll() { SDL_JoystickUpdate(); }

    int deviceIndex_ = -1;
    SDL_JoystickID id_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(Gamepad, JoystickButtonPressGivesItsIndexOrNothing) {
    ASSERT_NO_FATAL_FAILURE(plugIn(SDL_JOYSTICK_TYPE_UNKNOWN));
    const std::optional<int> none;
    const struct {
        int button;
        std::optional<int> key;
    } cases[] = {
        {0, 0},   {1, none},  {2, 2},   {3, none},  {4, 4},    {5, none},  {6, 6},
        {7, none}, {8, 8},    {9, 9},   {10, 10},   {11, 11},  {12, 12},   {13, 13},
        {14, 14}, {15, 15},   {16, 16}, {17, 17},   {18, none}, {19, none}, {31, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        setButton(c.button, true);
        EXPECT_EQ(readAllKeys(), c.key ? std::vector<int>{*c.key} : std::vector<int>{});
        setButton(c.button, false);
        EXPECT_EQ(gamepad::readKey(), kNoKey) << "a release gives no key";
    }
}

TEST_F(Gamepad, ReadPassesOverEventsThatGiveNoKey) {
    ASSERT_NO_FATAL_FAILURE(plugIn(SDL_JOYSTICK_TYPE_UNKNOWN));
    SDL_JoystickSetVirtualAxis(joystick_, 0, SDL_JOYSTICK_AXIS_MAX);
    SDL_JoystickSetVirtualHat(joystick_, 0, SDL_HAT_UP);
    EXPECT_EQ(gamepad::readKey(), kNoKey) << "axis and hat motion give no key";

    SDL_JoystickSetVirtualAxis(joystick_, 1, SDL_JOYSTICK_AXIS_MIN);
    SDL_JoystickSetVirtualHat(joystick_, 0, SDL_HAT_LEFT);
    setButton(1, true);
    poll();
    setButton(1, false);
    setButton(13, true);
    EXPECT_EQ(gamepad::readKey(), 13);
    EXPECT_EQ(gamepad::readKey(), kNoKey);
}

TEST_F(Gamepad, PressesBetweenReadsComeOutOnePerReadInOrder) {
    ASSERT_NO_FATAL_FAILURE(plugIn(SDL_JOYSTICK_TYPE_UNKNOWN));
    setButton(6, true);
    poll();
    setButton(2, true);
    setButton(6, false);
    poll();
    SDL_JoystickSetVirtualAxis(joystick_, 0, SDL_JOYSTICK_AXIS_MAX);
    setButton(13, true);
    poll();
    setButton(8, true);
    for (int expected : {6, 2, 13, 8}) EXPECT_EQ(gamepad::readKey(), expected);
    EXPECT_EQ(gamepad::readKey(), kNoKey);
}

TEST_F(Gamepad, FlushDiscardsWaitingPresses) {
    ASSERT_NO_FATAL_FAILURE(plugIn(SDL_JOYSTICK_TYPE_UNKNOWN));
    setButton(6, true);
    poll();
    setButton(13, true);
    poll();
    setButton(8, true);  // not polled yet: the flush polls it
    gamepad::flush();
    EXPECT_EQ(gamepad::readKey(), kNoKey);

    setButton(4, true);
    EXPECT_EQ(gamepad::readKey(), 4) << "presses after a flush still arrive";
}

TEST_F(Gamepad, DevicePluggedInDuringFlushIsOpened) {
    ASSERT_NO_FATAL_FAILURE(plugIn(SDL_JOYSTICK_TYPE_UNKNOWN, /*byFlush=*/true));
    setButton(13, true);
    EXPECT_EQ(gamepad::readKey(), 13);
}

TEST_F(Gamepad, UnpluggedDeviceIsClosed) {
    ASSERT_NO_FATAL_FAILURE(plugIn(SDL_JOYSTICK_TYPE_UNKNOWN));
    ASSERT_EQ(SDL_JoystickDetachVirtual(deviceIndex_), 0);
    EXPECT_EQ(readAllKeys(), std::vector<int>{});
    EXPECT_EQ(SDL_JoystickFromInstanceID(id_), nullptr);
}

TEST_F(Gamepad, ControllerButtonsGiveKeysByMeaningOncePerPress) {
    ASSERT_NO_FATAL_FAILURE(plugIn(SDL_JOYSTICK_TYPE_GAMECONTROLLER));
    SDL_GameController* controller = SDL_GameControllerFromInstanceID(id_);
    ASSERT_NE(controller, nullptr) << "the layer did not open the device as a controller";

    const std::optional<int> none;
    const struct {
        SDL_GameControllerButton button;
        std::optional<int> key;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0},        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 2},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 4},      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 6},
        {SDL_CONTROLLER_BUTTON_BACK, 8},           {SDL_CONTROLLER_BUTTON_B, 9},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 10}, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 11},
        {SDL_CONTROLLER_BUTTON_A, 13},             {SDL_CONTROLLER_BUTTON_X, none},
        {SDL_CONTROLLER_BUTTON_Y, none},           {SDL_CONTROLLER_BUTTON_GUIDE, none},
        {SDL_CONTROLLER_BUTTON_START, platform::gamepad::kStartButton},  // the pause
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, none},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, none},  {SDL_CONTROLLER_BUTTON_MISC1, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
        // The raw index behind the button is the device's; ask SDL's mapping.
        const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForButton(controller, c.button);
        ASSERT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_BUTTON);
        setButton(bind.value.button, true);
        EXPECT_EQ(readAllKeys(), c.key ? std::vector<int>{*c.key} : std::vector<int>{});
        setButton(bind.value.button, false);
        EXPECT_EQ(gamepad::readKey(), kNoKey) << "a release gives no key";
    }
}

// A controller whose mapping gives the d-pad as buttons (as SDL maps a
// handheld's pad with BTN_DPAD_* buttons) and leaves its hat out: the hat's
// directions are the d-pad's too, once per press, as the buttons are.
TEST_F(Gamepad, ControllersUnmappedHatIsTheDpad) {
    ASSERT_NO_FATAL_FAILURE(plugIn(SDL_JOYSTICK_TYPE_GAMECONTROLLER));
    SDL_GameController* controller = SDL_GameControllerFromInstanceID(id_);
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(SDL_GameControllerGetBindForButton(controller, SDL_CONTROLLER_BUTTON_DPAD_UP).bindType,
              SDL_CONTROLLER_BINDTYPE_BUTTON);
    const struct {
        Uint8 hat;
        std::optional<int> key;
    } cases[] = {
        {SDL_HAT_UP, 0},      {SDL_HAT_CENTERED, std::nullopt}, {SDL_HAT_LEFT, 2},
        {SDL_HAT_LEFTDOWN, 4}, {SDL_HAT_DOWN, std::nullopt},     {SDL_HAT_CENTERED, std::nullopt},
        {SDL_HAT_RIGHT, 6},   {SDL_HAT_CENTERED, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.hat));
        ASSERT_EQ(SDL_JoystickSetVirtualHat(joystick_, 0, c.hat), 0);
        EXPECT_EQ(readAllKeys(), c.key ? std::vector<int>{*c.key} : std::vector<int>{});
    }
}

TEST_F(Gamepad, StartLeavesCtrlCToTheTerminal) {
    struct sigaction action {};
    ASSERT_EQ(sigaction(SIGINT, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
}

// The environment asks SDL for its signal handlers; the game's own (or the
// default) must keep SIGINT and SIGTERM all the same.
TEST(GamepadStart, EnvironmentCannotGiveSdlTheSignals) {
    ASSERT_EQ(setenv("SDL_NO_SIGNAL_HANDLERS", "0", 1), 0);
    ASSERT_TRUE(gamepad::start());
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        ASSERT_EQ(sigaction(sig, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << sig;
    }
    gamepad::stop();
    unsetenv("SDL_NO_SIGNAL_HANDLERS");
}

TEST(GamepadStart, OpensDeviceZero) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.nbuttons = kButtons;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    if (index != 0) GTEST_SKIP() << "a real joystick is device 0 here";

    ASSERT_TRUE(gamepad::start());
    // Without reading any event, device 0 is open already.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(0));
    EXPECT_NE(joystick, nullptr);

    gamepad::stop();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

TEST(GamepadStart, WithoutStartNoKeysAndNoHarm) {
    EXPECT_EQ(gamepad::readKey(), kNoKey);
    gamepad::flush();
    gamepad::stop();
}

}  // namespace
