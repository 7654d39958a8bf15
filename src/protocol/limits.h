// The bounds the game, the page and the server hold each other to, each
// once, with the words a message says it in. A bound is one line here; the
// page's script gets its copy of those marked "page:" at build time
// (src/web/CMakeLists.txt writes them to tenlanes-limits.js), so every value
// is written as an expression C++ and JavaScript both read.
//
// The bottom layer: it includes nothing of the program's, and every layer
// may include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace protocol {

// A size and how a message says it: "8 MiB", "1 MiB", "16 KiB" or
// "256 bytes". The words are checked against the size as the program is
// compiled, so that they cannot drift apart.
struct Limit {
    std::size_t bytes;
    std::string_view words;

    consteval Limit(std::size_t b, std::string_view w) : bytes(b), words(w) {
        std::size_t n = 0, i = 0;
        while (i < w.size() && w[i] >= '0' && w[i] <= '9') n = n * 10 + static_cast<std::size_t>(w[i++] - '0');
        const std::string_view unit = w.substr(i);
        const std::size_t scale = unit == " MiB" ? std::size_t{1} << 20 : unit == " KiB" ? std::size_t{1} << 10 : 1;
        if (i == 0 || (scale == 1 && unit != " bytes") || n * scale != b) throw "the words do not say the size";
    }
};

// --- Recordings, wherever they are kept or sent ---

// A recording file a program reads: larger is not one (/dev/zero, a video).
inline constexpr Limit kMaxRecordingFile{64 * 1024 * 1024, "64 MiB"};  // page: MAX_RECORDING_BYTES
// A line of a recording or key script, its line end not counted.
inline constexpr Limit kMaxRecordingLine{4096, "4096 bytes"};  // page: RECORDING_LINE_MAX
// A game a server takes: an upload's recording, and all the lines of a
// game shared while it is played (which becomes a recording like an
// upload's), their line ends counted.
inline constexpr Limit kMaxGame{8 * 1024 * 1024, "8 MiB"};  // page: GAME_BYTES_MAX

// --- A game shared while it is played ---

// One POST of its lines, as a server takes it...
inline constexpr Limit kMaxLivePost{1024 * 1024, "1 MiB"};
// ...and as a player's program sends it, well within.
inline constexpr Limit kLivePostSent{256 * 1024, "256 KiB"};  // page: SHARE_BODY_MAX
// One of its lines on a server, its line end not counted: far shorter than
// a recording's longest, which only a script's comment comes near.
inline constexpr Limit kMaxLiveLine{256, "256 bytes"};
// What a spectator takes as one line of the stream: a server sends none
// longer than kMaxLiveLine, and a line past this is a fault.
inline constexpr Limit kMaxWatchedLine{1024, "1024 bytes"};
// A spectator whose unsent lines (beyond those it found when it came) pass
// this is dropped: the player's POST never waits for a spectator.
inline constexpr Limit kMaxUnsent{1024 * 1024, "1 MiB"};
// A live game's stream says something at least this often (a comment, when
// nothing else comes), so that a spectator takes a longer silence for a
// lost connection.
inline constexpr int kStreamKeepAliveSeconds = 15;
// A live game's id: this many lowercase hex digits (64 random bits).
inline constexpr std::size_t kLiveIdDigits = 16;

// --- Requests and answers ---

// The request line and the headers together.
inline constexpr Limit kMaxHeaders{8 * 1024, "8 KiB"};
// The body of a request that has no use for one.
inline constexpr Limit kMaxOtherBody{16 * 1024, "16 KiB"};
// A player's name, in characters of UTF-8.
inline constexpr int kMaxNameCharacters = 24;
// A player's token: this many lowercase hex digits.
inline constexpr std::size_t kTokenDigits = 32;
// The largest whole number JSON carries exactly (2^53 - 1): the bound on
// every id, line number and count read from a client.
inline constexpr std::uint64_t kMaxJsonInteger = 9007199254740991u;
// The games a table's page shows, and the last page asked for by number
// (its games passed over are read, so they stay few); the pages past it
// are read from where the one before ended (after=).
inline constexpr int kGamesPerPage = 50;
inline constexpr std::uint64_t kMaxTablePage = 20;
// The games being played that /api/live lists at most.
inline constexpr int kMaxLiveListed = 100;
// The wave a live game's player says it is on (&wave=N), at most: far past
// any game played (a wave takes 301 ticks at the least), and small enough
// for every store's integer.
inline constexpr std::uint64_t kMaxLiveWave = 1000000;
// The replays one address holds at once, running and waiting: the others'
// uploads find a place however many it sends.
inline constexpr int kMaxReplaysPerAddress = 2;

}  // namespace protocol
