#include "app/player_token.h"

#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/kept_file.h"
#include "app/state_dir.h"
#include "cli/message_text.h"
#include "protocol/hex.h"
#include "protocol/limits.h"

namespace app {
namespace {

const char kFileName[] = "player-token";
constexpr std::size_t kTokenBytes = protocol::kTokenDigits / 2;
// The token and a line end; anything far longer is not one.
constexpr std::size_t kMaxFileBytes = 256;

std::optional<std::string> randomToken(std::string& error) {
    unsigned char bits[kTokenBytes];
    std::size_t got = 0;
    while (got < sizeof bits) {
        const ssize_t n = getrandom(bits + got, sizeof bits - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::string("no random bits from the kernel: ") + std::strerror(errno);
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    return protocol::hexText(bits, sizeof bits);
}

// The token in the file, nothing when there is none; `error` says why a
// file that is there cannot be used.
std::optional<std::string> readToken(const std::string& path, std::string& error) {
    std::optional<std::string> text = readKeptFile(path, kMaxFileBytes, error);
    if (!text) {
        if (!error.empty()) error = "cannot read " + cli::quoteForMessage(path) + ": " + error;
        return std::nullopt;
    }
    if (!text->empty() && text->back() == '\n') text->pop_back();
    if (!isPlayerToken(*text)) {
        error = cli::quoteForMessage(path) + " does not hold a player token (32 hex digits)";
        return std::nullopt;
    }
    return text;
}

}  // namespace

bool isPlayerToken(std::string_view text) { return protocol::isHexText(text, protocol::kTokenDigits); }

std::optional<std::string> playerToken(const std::string& folder, std::string& error) {
    error.clear();
    // Only in the player's own folder: in one that others may write, a
    // token planted there would be known to whoever planted it.
    if (std::string why = makeFolders(folder); !why.empty()) {
        error = "cannot keep a player token: " + why;
        return std::nullopt;
    }
    const std::string path = folder + "/" + kFileName;
    if (std::optional<std::string> token = readToken(path, error); token || !error.empty()) return token;
    const std::string lockPath = path + ".lock";
    const int lock = openLockFile(lockPath, true, error);
    if (lock < 0) {
        error = "cannot keep a player token: its lock " + cli::quoteForMessage(lockPath) + ": " + error;
        return std::nullopt;
    }
    std::optional<std::string> token;
    if (!lockFile(lock, LOCK_EX)) {
        error = "cannot keep a player token: its lock " + cli::quoteForMessage(lockPath) + ": " + std::strerror(errno);
    } else if (token = readToken(path, error); !token && error.empty()) {
        // Another program may have made it while this one waited for the lock.
        token = randomToken(error);
        if (token)
            if (std::string why = replaceKeptFile(folder, kFileName, *token + "\n"); !why.empty()) {
                error = "cannot keep a player token in " + cli::quoteForMessage(path) + ": " + why;
                token.reset();
            }
    }
    close(lock);
    return token;
}

}  // namespace app
