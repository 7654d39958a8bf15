/*
 * Works out where a player's folder lies, makes it and checks that it may be used. Paths come from
 * the environment alone, without a look at the disk; makeFolders then creates them and ends with
 * ownFolderProblem, which a reader can call by itself. Problems come back as text, and empty text
 * means none.
 */
#include "player_files/state_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/message_text.h"

namespace player_files {

std::optional<std::string> playerFolder(const char* variable, const char* underHome) {
    const char* xdg = std::getenv(variable);
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/tenlanes";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return std::nullopt;
    return std::string(home) + "/" + underHome + "/tenlanes";
}

std::optional<std::string> stateDir() { return playerFolder("XDG_STATE_HOME", ".local/state"); }

std::string makeFolders(const std::string& path) {
    // Starting at 1 skips the root slash, which would give an empty part: "/a/b" makes "/a", then,
    // with no slash left, the whole path.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // EEXIST passes for a file or a link as well, so the check after the loop decides about
        // the last part.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot make the folder " + cli::quoteForMessage(part) + ": " + std::strerror(errno);
        if (slash == std::string::npos) break;
    }
    return ownFolderProblem(path);
}

std::string ownFolderProblem(const std::string& path, bool missingIsFine) {
    const std::string quoted = cli::quoteForMessage(path);
    struct stat st;
    // stat would follow a link, and the S_ISLNK test below could never match.
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT && missingIsFine) return {};
        return "cannot use the folder " + quoted + ": " + std::strerror(errno);
    }
    if (S_ISLNK(st.st_mode))
        return quoted + " is a link, not a folder of its own; remove it (the game makes the folder)";
    if (!S_ISDIR(st.st_mode)) return quoted + " is not a folder";
    if (st.st_uid != geteuid())
        return quoted + " belongs to user " + std::to_string(st.st_uid) + ", not to you (" +
               std::to_string(geteuid()) + "); remove it or give it to yourself";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "others may write to " + quoted + "; make it yours alone (chmod 700)";
    return {};
}

}  // namespace player_files
