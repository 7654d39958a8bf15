#include "app/front_end.h"

#include <unistd.h>

#include "app/font_file.h"
#include "cli/message_text.h"
#include "platform/front_ends.h"
#include "platform/ncurses/terminal_backend.h"
#include "platform/window/window_backend.h"

namespace app {
namespace {

// tenlanes' front ends, the one it prefers first. A front end of its own is
// one row more here (and its folder under platform/).
const platform::Backend* const kFrontEnds[] = {&platform::terminal::kBackend, &platform::window::kBackend};

// The font the player named, opened by openNamedFont.
int namedFont = -1;

std::string problemOf(const platform::Backend& row, bool named) {
    if (row.problem == nullptr) return {};
    const auto problem = row.problem(named);
    return problem ? *problem : std::string();
}

}  // namespace

FrontEndChoice chooseFrontEnd(const Options& options) {
    const platform::Backend& terminal = platform::terminal::kBackend;
    if (options.display != Display::Either) {
        const platform::Backend& named =
            *platform::frontEndNamed(kFrontEnds, options.display == Display::Window ? "window" : "terminal");
        return {&named, problemOf(named, true)};
    }
    // Started in a terminal: the game is shown there, or the terminal says
    // why it cannot be, rather than a window opening instead.
    if (isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0) return {&terminal, problemOf(terminal, false)};
    for (const platform::Backend* row : kFrontEnds)
        if (row != &terminal && problemOf(*row, false).empty()) return {row, {}};
    return {&terminal, problemOf(terminal, false)};
}

std::string openNamedFont(const Options& options) {
    if (!options.fontPath) return {};
    const FontFile font = openFontFile(*options.fontPath);
    if (font.fd < 0) return "cannot use the font " + cli::quoteForMessage(*options.fontPath) + ": " + font.problem;
    namedFont = font.fd;
    return {};
}

void useFrontEnd(const platform::Backend& frontEnd, const Options& options) {
    platform::useFrontEnd(frontEnd, {.title = "Ten Lanes",
                                     .fontFile = options.fontPath.value_or(""),
                                     .fontFd = namedFont,
                                     .fullscreen = options.fullscreen});
}

}  // namespace app
