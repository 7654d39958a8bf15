/*
 * Gives a played game its text form and the hashes by which games are compared. Acts are written
 * and read one to a line, and the same lines, after the seed's, are what gets hashed. Identity,
 * anchor and the anchors within are all prefixes taken at different counts, so they agree with
 * each other by construction. A change to the line format therefore changes every hash.
 */
#include "server/game_played.h"

#include <nettle/sha2.h>
#include <nettle/version.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "cli/whole_number.h"
#include "key_files/key_script.h"
#include "protocol/hex.h"

namespace server {
namespace {

// Nettle's context is a plain record: the hash of a prefix is a copy of it
// finished, the context going on.
struct Context {
    sha256_ctx ctx;
    Context() { sha256_init(&ctx); }
    void add(std::string_view bytes) {
        sha256_update(&ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    }
    std::string hashSoFar() const {
        sha256_ctx copy = ctx;
        std::uint8_t digest[SHA256_DIGEST_SIZE];
#if NETTLE_VERSION_MAJOR >= 4
        sha256_digest(&copy, digest);
#else
        sha256_digest(&copy, sizeof digest, digest);
#endif
        return protocol::hexText(digest, sizeof digest);
    }
};

}  // namespace

std::string actLine(const Act& act) {
    return std::to_string(act.read) + " " + act.kind + " " + protocol::hexNumber(act.effect, 16) + "\n";
}

std::optional<Act> parseActLine(std::string_view line) {
    const auto first = line.find(' ');
    // After the first space come the kind, a space and exactly 16 digits, so a line starting "12 s
    // " must be 21 characters long. The newline that actLine writes must already be off.
    if (first == std::string_view::npos || line.size() != first + 3 + 16 || line[first + 2] != ' ') return std::nullopt;
    // The limit is the largest signed 64-bit number, which keeps the cast below in range.
    const auto read = cli::parseWholeNumber(line.substr(0, first), 9223372036854775807u);
    const char kind = line[first + 1];
    if (!read || *read == 0 || std::string_view("sbpPcw").find(kind) == std::string_view::npos) return std::nullopt;
    std::uint64_t effect = 0;
    for (char ch : line.substr(first + 3)) {
        int digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else
            return std::nullopt;
        // Sixteen digits of four bits fill the 64 exactly, so nothing is shifted out.
        effect = effect << 4 | static_cast<std::uint64_t>(digit);
    }
    return Act{static_cast<std::int64_t>(*read), kind, effect};
}

std::string GamePlayed::identity() const {
    return prefixes({static_cast<std::int64_t>(acts.size())}).front();
}

// Takes the counts in rising order so that one running hash serves them all. For {8, 2, 4} it adds
// 2 acts, then 2, then 4, hashing 8 in all instead of 14, and each result goes back to the slot of
// its own count.
std::vector<std::string> GamePlayed::prefixes(const std::vector<std::int64_t>& counts) const {
    std::vector<std::size_t> order(counts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return counts[a] < counts[b]; });
    std::vector<std::string> out(counts.size());
    Context hash;
    hash.add(key_files::seedLine(seed));
    std::int64_t added = 0;
    for (std::size_t i : order) {
        // A count outside the game is pulled to its nearest end; at 0 the hash covers the seed
        // line alone.
        const std::int64_t count = std::clamp<std::int64_t>(counts[i], 0, static_cast<std::int64_t>(acts.size()));
        for (; added < count; ++added) hash.add(actLine(acts[static_cast<std::size_t>(added)]));
        out[i] = hash.hashSoFar();
    }
    return out;
}

std::optional<Anchor> GamePlayed::anchor() const {
    const auto n = static_cast<std::uint64_t>(acts.size());
    if (static_cast<std::int64_t>(n) < kMinClaimedActs) return std::nullopt;
    // The width in bits less one is the exponent of the largest power of two not above n: 13 acts
    // have width 4, so level 3 and the prefix at 8.
    const int level = std::bit_width(n) - 1;
    return Anchor{level, prefixes({std::int64_t{1} << level}).front()};
}

std::vector<Anchor> GamePlayed::anchorsWithin() const {
    std::vector<std::int64_t> counts;
    std::vector<int> levels;
    // Starts at the lowest level anchor() can give, 3 for a minimum of 8. A game of 20 acts yields
    // levels 3 and 4, at 8 and 16 acts; one below the minimum yields none.
    for (int level = std::bit_width(static_cast<std::uint64_t>(kMinClaimedActs)) - 1;
         (std::int64_t{1} << level) <= static_cast<std::int64_t>(acts.size()); ++level) {
        levels.push_back(level);
        counts.push_back(std::int64_t{1} << level);
    }
    const std::vector<std::string> hashes = prefixes(counts);
    std::vector<Anchor> out;
    for (std::size_t i = 0; i < levels.size(); ++i) out.push_back({levels[i], hashes[i]});
    return out;
}

}  // namespace server
