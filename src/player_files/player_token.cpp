#include "player_files/player_token.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/message_text.h"
#include "player_files/kept_file.h"
#include "player_files/state_dir.h"
#include "protocol/hex.h"
#include "protocol/limits.h"

namespace player_files {
namespace {

const char kFileName[] = "player-token";
const char kSecretName[] = "player-secret";
const char kMovedName[] = "player-token.moved";
constexpr std::size_t kSecretDigits = 64;
// The token or the secret and a line end; anything far longer is not one.
constexpr std::size_t kMaxFileBytes = 256;
// The origins the former token went to: a line each.
constexpr std::size_t kMaxMovedBytes = 64 * 1024;

std::optional<std::string> randomHex(std::size_t digits, std::string& error) {
    unsigned char bits[kSecretDigits / 2];
    const std::size_t bytes = digits / 2;
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = getrandom(bits + got, bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::string("no random bits from the kernel: ") + std::strerror(errno);
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    return protocol::hexText(bits, bytes);
}

// The hex digits in the file, nothing when there is none; `error` says why
// a file that is there cannot be used.
std::optional<std::string> readHex(const std::string& path, std::size_t digits, const char* what, std::string& error) {
    std::optional<std::string> text = readKeptFile(path, kMaxFileBytes, error);
    if (!text) {
        if (!error.empty()) error = "cannot read " + cli::quoteForMessage(path) + ": " + error;
        return std::nullopt;
    }
    if (!text->empty() && text->back() == '\n') text->pop_back();
    if (!protocol::isHexText(*text, digits)) {
        error = cli::quoteForMessage(path) + " does not hold " + what + " (" + std::to_string(digits) + " hex digits)";
        return std::nullopt;
    }
    return text;
}

// The hex digits kept in `folder`'s file `name`, made and put in place
// first if there is none yet, under an exclusive lock on "NAME.lock".
std::optional<std::string> keptHex(const std::string& folder, const char* name, std::size_t digits, const char* what,
                                   std::string& error) {
    error.clear();
    // Only in the player's own folder: in one that others may write, a
    // token planted there would be known to whoever planted it.
    if (std::string why = makeFolders(folder); !why.empty()) {
        error = std::string("cannot keep ") + what + ": " + why;
        return std::nullopt;
    }
    const std::string path = folder + "/" + name;
    if (std::optional<std::string> token = readHex(path, digits, what, error); token || !error.empty()) return token;
    const std::string lockPath = path + ".lock";
    const int lock = openLockFile(lockPath, true, error);
    if (lock < 0) {
        error = std::string("cannot keep ") + what + ": its lock " + cli::quoteForMessage(lockPath) + ": " + error;
        return std::nullopt;
    }
    std::optional<std::string> token;
    if (!lockFile(lock, LOCK_EX)) {
        error = std::string("cannot keep ") + what + ": its lock " + cli::quoteForMessage(lockPath) + ": " + std::strerror(errno);
    } else if (token = readHex(path, digits, what, error); !token && error.empty()) {
        // Another program may have made it while this one waited for the lock.
        token = randomHex(digits, error);
        if (token)
            if (std::string why = replaceKeptFile(folder, name, *token + "\n"); !why.empty()) {
                error = std::string("cannot keep ") + what + " in " + cli::quoteForMessage(path) + ": " + why;
                token.reset();
            }
    }
    close(lock);
    return token;
}

}  // namespace

bool isPlayerToken(std::string_view text) { return protocol::isHexText(text, protocol::kTokenDigits); }

std::optional<std::string> playerToken(const std::string& folder, std::string& error) {
    return keptHex(folder, kFileName, protocol::kTokenDigits, "a player token", error);
}

std::optional<std::string> playerSecret(const std::string& folder, std::string& error) {
    return keptHex(folder, kSecretName, kSecretDigits, "a player secret", error);
}

std::string serverToken(std::string_view secret, std::string_view origin) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(origin.data()), origin.size(), mac, &length);
    return protocol::hexText(mac, protocol::kTokenDigits / 2);
}

std::optional<std::string> formerTokenFor(const std::string& folder, std::string_view origin) {
    std::string error;
    std::optional<std::string> token = readHex(folder + "/" + kFileName, protocol::kTokenDigits, "a player token", error);
    if (!token) return std::nullopt;
    error.clear();
    const std::optional<std::string> moved = readKeptFile(folder + "/" + kMovedName, kMaxMovedBytes, error);
    if (moved) {
        std::string_view rest = *moved;
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            if (rest.substr(0, end) == origin) return std::nullopt;
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    } else if (!error.empty()) {
        // A list that cannot be read: better not to send the token again.
        return std::nullopt;
    }
    return token;
}

void formerTokenSent(const std::string& folder, std::string_view origin) {
    const std::string lockPath = folder + "/" + kMovedName + ".lock";
    std::string error;
    const int lock = openLockFile(lockPath, true, error);
    if (lock < 0) return;
    if (lockFile(lock, LOCK_EX)) {
        std::string text = readKeptFile(folder + "/" + kMovedName, kMaxMovedBytes, error).value_or("");
        if (error.empty() && text.size() + origin.size() + 1 <= kMaxMovedBytes) {
            text += origin;
            text += '\n';
            replaceKeptFile(folder, kMovedName, text);
        }
    }
    close(lock);
}

}  // namespace player_files
