// What a recording's game did, as its replay saw it, and what makes two
// recordings one game.
//
// A read's key is an act when the game did something with it: a tick's key
// that changed the record (speed aside), the build key (a purchase, or the
// message that there is not enough to pay), a placement pass's key that moved
// the cursor, placed the unit or cancelled, and any key that ended a wait
// for one (a message's). Each act is the read's place among the reads the
// game made (a read that waited counts once, however long it waited) and
// what it did (the unit it picked, where it moved the cursor), so two keys
// that do the same there (q and Escape cancelling a placement) are one act. The game
// played is its seed and its acts, up to the last: keys the game dropped or
// ignored, the speed, comments, line ends, check lines and an end moved or
// dropped with nothing done after it are not part of it.
//
// A game's identity is the SHA-256 of that text; the same hash of its first
// n acts is its prefix at n. A stored game keeps one anchor, its prefix at
// the largest power of two not above its acts: a game that begins with it
// has the same prefix at that count, so a new game finds every stored game
// it may continue with one indexed look-up per power of two of its own acts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct Act {
    std::int64_t read = 0;  // among the reads the game made, from 1
    // 's' a unit picked, 'b' build, 'p' the cursor moved, 'P' the unit placed,
    // 'c' the placement cancelled, 'w' a wait's end
    char kind = 's';
    std::uint64_t effect = 0;  // 's': the unit picked; 'p', 'P': the cursor's row << 8 | column
    bool operator==(const Act&) const = default;
};

// "READ KIND DIGEST" with its newline, as the replay process writes it.
std::string actLine(const Act& act);
std::optional<Act> parseActLine(std::string_view line);

// A stored game is another's game to continue only from this many acts on:
// fewer could be anyone's first moves.
inline constexpr std::int64_t kMinClaimedActs = 8;

struct Anchor {
    int level = 0;     // the prefix is at 2^level acts
    std::string hash;  // 64 lowercase hex digits
};

struct GamePlayed {
    std::uint32_t seed = 0;
    std::vector<Act> acts;

    std::string identity() const;
    // The prefixes at the counts asked for (each 0..acts.size()), in their order.
    std::vector<std::string> prefixes(const std::vector<std::int64_t>& counts) const;
    // The anchor the game is stored with; none below kMinClaimedActs acts.
    std::optional<Anchor> anchor() const;
    // Its prefixes at every power of two from kMinClaimedActs up to its acts:
    // where the anchors of the stored games it continues are.
    std::vector<Anchor> anchorsWithin() const;
};

}  // namespace server
