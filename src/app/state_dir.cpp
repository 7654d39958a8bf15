/*
 * Finds the folder for the player's files from the environment, and makes folders level by level.
 * Only absolute paths are taken, so the result does not hang on the working directory.
 */
#include "app/state_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/message_text.h"

namespace app {

std::optional<std::string> stateDir() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/tenlanes";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        // The password database is asked only when HOME is unset or not absolute.
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return std::nullopt;
    return std::string(home) + "/.local/state/tenlanes";
}

std::string makeFolders(const std::string& path) {
    // For /a/b this makes /a, then the whole path once no slash is left; starting at 1 skips the
    // root.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot make the folder " + cli::quoteForMessage(part) + ": " + std::strerror(errno);
        if (slash == std::string::npos) break;
    }
    struct stat st;
    // mkdir also reports EEXIST for a plain file, so the type is checked here.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return cli::quoteForMessage(path) + " is not a folder";
    return {};
}

}  // namespace app
