/*
 * Picks the terminal or the window for a run and routes later calls to it. chooseFrontEnd only
 * decides; useFrontEnd records the decision and installs the matching seam, and keyFeed and
 * setProgramScreens follow that record. Until useFrontEnd has run they go to the terminal, and
 * openNamedFont has to come before it for the window to receive the opened font.
 */
#include "app/front_end.h"

#include <unistd.h>

#include <atomic>
#include <utility>

#include "cli/message_text.h"
#include "platform/seam_calls.h"
#ifdef TENLANES_WINDOW
#include "platform/window/window.h"
#endif

namespace app {
namespace {

namespace session = platform::session;

// The crash hook reads this through keyFeed from inside a signal handler, so it must be lock-free:
// a lock held by the interrupted code would hang the handler.
std::atomic<FrontEnd> inUse{FrontEnd::Terminal};
static_assert(std::atomic<FrontEnd>::is_always_lock_free);

// The font the player named, opened by openNamedFont.
[[maybe_unused]] int namedFont = -1;

[[maybe_unused]] bool inWindow() { return inUse.load(std::memory_order_relaxed) == FrontEnd::Window; }

std::string terminalError() {
    const auto problem = session::terminalProblem();
    return problem ? *problem : std::string();
}

}  // namespace

FrontEndChoice chooseFrontEnd(const Options& options) {
#ifdef TENLANES_WINDOW
    namespace window = platform::window;
    if (options.display == Display::Window) {
        const auto problem = window::displayProblem(true);
        return {FrontEnd::Window, problem ? *problem : std::string()};
    }
    // One redirected stream is enough to try the window. With input from a pipe and no usable
    // display, this falls through to the terminal and reports the terminal's problem.
    if (options.display == Display::Either && (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) &&
        !window::displayProblem(false))
        return {FrontEnd::Window, {}};
#else
    if (options.display == Display::Window) return {FrontEnd::Window, "this tenlanes was built without its window"};
#endif
    return {FrontEnd::Terminal, terminalError()};
}

std::string openNamedFont([[maybe_unused]] const Options& options) {
#ifdef TENLANES_WINDOW
    if (!options.fontPath) return {};
    const platform::window::FontFile font = platform::window::openFontFile(*options.fontPath);
    if (font.fd < 0) return "cannot use the font " + cli::quoteForMessage(*options.fontPath) + ": " + font.problem;
    // The descriptor stays open here until useFrontEnd hands it to the window.
    namedFont = font.fd;
#endif
    return {};
}

void useFrontEnd(FrontEnd frontEnd, [[maybe_unused]] const Options& options) {
    inUse.store(frontEnd);
#ifdef TENLANES_WINDOW
    if (frontEnd == FrontEnd::Window) {
        // The window gets its font and fullscreen settings before its seam is installed, so no
        // call through the seam can reach it unconfigured.
        platform::window::configure(
            {.fontFile = options.fontPath.value_or(""), .fontFd = namedFont, .fullscreen = options.fullscreen});
        platform::useSeamCalls(platform::window::windowSeam());
        return;
    }
#endif
    platform::useSeamCalls(session::terminalSeam());
}

#ifdef TENLANES_WINDOW
namespace window = platform::window;
#endif

platform::KeyFeed& keyFeed() {
#ifdef TENLANES_WINDOW
    if (inWindow()) return window::keyFeed();
#endif
    return session::keyFeed();
}

void setProgramScreens(platform::ProgramScreens screens) {
#ifdef TENLANES_WINDOW
    if (inWindow()) return window::setProgramScreens(std::move(screens));
#endif
    platform::setProgramScreens(std::move(screens));
}

}  // namespace app
