// Games shared while they are played (their rows of routes.h):
//
//   POST /api/live?name=NAME          the recording's first lines; Authorization: Bearer TOKEN
//   POST /api/live/ID?from=K[&reads=R][&wave=N][&status=WORD] lines K, K+1, ... (or none: the reads alone)
//   GET  /api/live                    the games being played, as JSON
//
// Each line is checked as the next of a recording, by the recording's own
// reader, and held in the store before it is confirmed; the end line makes
// the game a recording like an upload, replayed and put in the table. Like
// the service, it knows no network: its calls block on the store, and the
// connection code makes them from threads that may.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "protocol/limits.h"
#include "protocol/server_defaults.h"
#include "server/game_entry.h"
#include "server/http_types.h"
#include "server/named_player.h"
#include "server/rate_limit.h"
#include "server/store.h"
#include "server/verify.h"

namespace server {

// A game whose end line has waited this long for its replay's answer (its
// server stopped, say) is replayed again.
inline constexpr int kReplayAgainSeconds = 120;

struct LiveSettings {
    int startsPerMinute = protocol::kUploadsOption.byDefault;   // from one address; 0: no limit
    int postsPerMinute = protocol::kLivePostsOption.byDefault;  // lines sent, from one address; 0: no limit
    int maxGames = protocol::kLiveGamesOption.byDefault;        // playing (or waiting for their replay) at once
    int gamesPerPlayer = protocol::kLivePerPlayerOption.byDefault;  // of those, one token's, and one address's
    int abandonSeconds = protocol::kAbandonOption.byDefault;    // a game not heard from for this long is abandoned
    int keepSeconds = protocol::kKeepEndedLiveSeconds;          // an ended game's lines are kept this long
    StorageLimits storage;                                      // what its replayed game is stored within
};

// What has changed in a live game, for the spectators who watch it.
struct LiveNews {
    std::string id;
    std::int64_t from = 1;           // the number of lines[0]
    std::vector<std::string> lines;  // new lines, without their line ends
    std::int64_t total = 0;          // the lines held, these included
    std::int64_t reads = 0;          // the player's reads once those lines are held
    std::string end;                 // the end event's data once the game is over
    // What the player says beside the lines, never among them: what it is
    // doing (protocol/live_status.h; empty: nothing said) and the wave it is
    // on (0: not said). Kept with the game in the store, so that a spectator
    // on any process hears them.
    std::string status;
    std::int64_t wave = 0;
};

// An answer, and what comes with it.
struct LiveAnswer {
    Response response;
    std::optional<LiveNews> news;
    // The game's end line is held: its whole recording, to replay (and then
    // to finish()) before the player is answered.
    std::optional<std::string> replay;
    std::string id;
};

// A start let in by its name, token and address, before its body is read.
using LiveStarter = NamedPlayer;

class LiveGames {
public:
    // `budget`: the replay ticks a start needs left, and an end's replay
    // spends (none: no bound).
    LiveGames(Store& store, const LiveSettings& settings, ReplayBudget* budget = nullptr);

    std::variant<LiveStarter, Response> admitStart(const Request& request);
    LiveAnswer start(const LiveStarter& starter, const std::string& body);
    LiveAnswer append(const Request& request);
    // The end's replay answered: the game stored or refused, and the answer
    // the player gets for its end from now on.
    LiveAnswer finish(const std::string& id, const std::string& recording, const Verdict& verdict);

    Response list();
    bool exists(const std::string& id);

    // A game being played by another token whose opening `game` is a copy
    // of: one of the same seed with a key line at the read of each of
    // game's first kMinClaimedActs acts (a player's reads are numbered as
    // the game makes them). A shared game is its player's from its first
    // line: a spectator's upload of its lines is refused while it is played.
    std::optional<LiveRow> playedBy(const GamePlayed& game, const std::string& tokenHash);

    // The lines after `after`, and the reads and end as they stand with them;
    // nothing for a game the store does not have.
    std::optional<LiveNews> since(const std::string& id, std::int64_t after);

    // What a minute's look at the quiet games finds: those abandoned now,
    // and those whose replay is due again (id and recording).
    struct Sweep {
        std::vector<LiveNews> abandoned;
        std::vector<std::pair<std::string, std::string>> replays;
    };
    Sweep sweep();

    // The other processes' news, where there are others (see Store).
    std::unique_ptr<LiveListener> listen(std::function<void(const std::string&)> heard,
                                         std::function<void()> resync);

    // How often sweep() is called.
    int sweepSeconds() const;
    // The games playing (or waiting for their replay) at once, at most.
    int maxGames() const { return settings_.maxGames; }

    // The clock, for tests; the real one by default.
    std::function<std::time_t()> now = [] { return std::time(nullptr); };

private:
    std::string wholeRecording(const std::string& id, std::int64_t lines);

    Store& store_;
    LiveSettings settings_;
    RateLimit starts_;
    RateLimit posts_;
    ReplayBudget* budget_;
};

}  // namespace server
