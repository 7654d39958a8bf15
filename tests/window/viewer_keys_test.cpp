// The viewer's keys in the window, as SDL delivers them under its offscreen
// driver: every key of the bindings does to a watched recording what the
// bindings say (pause and go on, the pace doubled or halved, stop), and a key
// with nothing to do there does nothing, as in the terminal and the page.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/main_loop.h"
#include "platform/front_ends.h"
#include "platform/key_feed.h"
#include "platform/program_screens.h"
#include "platform/run_ended.h"
#include "platform/terminal.h"
#include "platform/window/window.h"
#include "screens/bindings.h"

namespace {

namespace window = platform::window;

// The events a key as the bindings name it makes in SDL: printable keys
// come as text, the others as a press; none for the keypad's digits, which
// depend on Num Lock.
std::vector<SDL_Event> eventsOf(std::string_view name) {
    SDL_Event e{};
    if (name.size() == 1 || name == "Space") {
        e.type = SDL_TEXTINPUT;
        e.text.windowID = 0;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", name == "Space" ? " " : std::string(name).c_str());
        return {e};
    }
    struct Named {
        std::string_view name;
        SDL_Keycode sym;
        Uint16 mod;
    };
    static constexpr Named kNamed[] = {
        {"Up arrow", SDLK_UP, 0},        {"Left arrow", SDLK_LEFT, 0},   {"Down arrow", SDLK_DOWN, 0},
        {"Right arrow", SDLK_RIGHT, 0},  {"Esc", SDLK_ESCAPE, 0},        {"Backspace", SDLK_BACKSPACE, 0},
        {"Delete", SDLK_DELETE, 0},      {"Ctrl-H", SDLK_h, KMOD_LCTRL}, {"Enter", SDLK_RETURN, 0},
        {"the keypad's Enter", SDLK_KP_ENTER, 0}, {"F1", SDLK_F1, 0},
    };
    for (const Named& n : kNamed)
        if (n.name == name) {
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = n.sym;
            e.key.keysym.mod = n.mod;
            return {e};
        }
    return {};
}

class WindowViewerKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        platform::useFrontEnd(window::kBackend);
        startUp(42);
    }
    static void TearDownTestSuite() { platform::closeScreen(); }
};

TEST_F(WindowViewerKeys, EveryKeyOfTheBindingsDoesWhatTheySay) {
    static bool pausedShown = false;
    platform::ProgramScreens screens;
    screens.replayPaused = [] { pausedShown = true; };
    screens.endOfRecording = [] {};
    platform::setProgramScreens(screens);
    int tried = 0;
    for (const screens::KeyBinding& b : screens::keyBindings())
        for (std::string_view name : b.keys) {
            const std::vector<SDL_Event> events = eventsOf(name);
            if (events.empty()) continue;
            ++tried;
            const std::string does(b.watching);
            SCOPED_TRACE(std::string(name) + ": " + (does.empty() ? "nothing" : does));
            platform::keyFeed().watchRecording({{1, platform::key::Right}}, 1000);
            pausedShown = false;
            // Twice, the second to go on from a pause; a stop once, as the
            // window's viewer stops at once and nothing would read a second.
            for (int i = 0; i < (does == "stop" ? 1 : 2); ++i)
                for (SDL_Event e : events) SDL_PushEvent(&e);
            bool stopped = false;
            try {
                EXPECT_EQ(platform::readKey(), platform::key::Right);
            } catch (const platform::RunEnded&) {
                stopped = true;
            }
            EXPECT_EQ(pausedShown, does == "pause, go on");
            EXPECT_EQ(stopped, does == "stop");
            EXPECT_EQ(platform::keyFeed().paceShift(),
                      does.starts_with("faster") ? 2 : does.starts_with("slower") ? -2 : 0);
        }
    EXPECT_GT(tried, 20);
}

}  // namespace
