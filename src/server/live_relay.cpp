#include "server/live_relay.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/whole_number.h"
#include "protocol/live_status.h"
#include "server/text.h"

namespace server {

struct LiveRelay::Game {
    std::string id;
    std::mutex mutex;
    // The lines held, each with its line end, and where each ends: line K
    // ends at ends[K - 1] (a game holds at most 8 MiB).
    std::string text;
    std::vector<std::uint32_t> ends;
    std::int64_t reads = 0;
    std::string end;  // the end event's data once the game is over
    std::string status;  // what its player last said it does; empty: nothing said
    std::int64_t wave = 0;  // the wave its player last said it is on; 0: nothing said
    bool fetching = false, fetchAgain = false;
    // Let go by the relay: its bytes no longer count, and it takes no more.
    bool released = false;
    std::vector<Spectator*> spectators;

    std::int64_t held() const { return static_cast<std::int64_t>(ends.size()); }
    std::size_t bytesThrough(std::int64_t line) const { return line <= 0 ? 0 : ends[static_cast<std::size_t>(line - 1)]; }
};

struct LiveRelay::Spectator {
    std::shared_ptr<Game> game;
    std::string address;
    Wake wake;
    std::int64_t sent = 0;        // the lines through this one are sent
    std::int64_t joinedHeld = 0;  // the lines held when it came: sent at once, from memory shared by all
    std::int64_t readsSent = 0;
    Clock::time_point readsAt{};
    std::string statusSent;
    std::int64_t waveSent = 0;
    bool dropped = false;
};

LiveRelay::LiveRelay(Fetch fetch, Post post, RelayLimits limits)
    : fetch_(std::move(fetch)), post_(std::move(post)), limits_(limits) {}

std::pair<LiveRelay::Joined, std::shared_ptr<LiveRelay::Spectator>> LiveRelay::join(const std::string& id,
                                                                                     std::int64_t after,
                                                                                     Wake wake,
                                                                                     const std::string& address) {
    auto spectator = std::make_shared<Spectator>();
    spectator->wake = std::move(wake);
    spectator->address = address;
    const auto attach = [&](const std::shared_ptr<Game>& game) {
        std::lock_guard lock(game->mutex);
        spectator->game = game;
        // A spectator never has more than the store holds, and the lines
        // held here were all there when it came.
        spectator->sent = std::min(after, game->held());
        spectator->joinedHeld = game->held();
        game->spectators.push_back(spectator.get());
        ++spectators_;
        ++byAddress_[address];
    };
    const auto addressFull = [&] {
        const auto it = byAddress_.find(address);
        return it != byAddress_.end() && it->second >= limits_.spectatorsPerAddress;
    };
    {
        std::lock_guard lock(mutex_);
        if (spectators_ >= static_cast<std::size_t>(limits_.spectators)) return {Joined::Full, nullptr};
        if (addressFull()) return {Joined::AddressFull, nullptr};
        if (auto it = games_.find(id); it != games_.end()) {
            attach(it->second);
            return {Joined::Watching, spectator};
        }
        if (games_.size() >= static_cast<std::size_t>(limits_.games)) return {Joined::Full, nullptr};
    }
    const std::optional<LiveNews> first = fetch_(id, 0);
    if (!first) return {Joined::NoSuchGame, nullptr};
    std::size_t firstBytes = 0;
    for (const std::string& line : first->lines) firstBytes += line.size() + 1;
    std::shared_ptr<Game> game;
    bool fresh = false;
    {
        std::lock_guard lock(mutex_);
        if (spectators_ >= static_cast<std::size_t>(limits_.spectators)) return {Joined::Full, nullptr};
        if (addressFull()) return {Joined::AddressFull, nullptr};
        if (!games_.contains(id) && heldBytes_ + firstBytes > limits_.bytes) return {Joined::Full, nullptr};
        // Another spectator may have brought a game in meanwhile.
        if (!games_.contains(id) && games_.size() >= static_cast<std::size_t>(limits_.games))
            return {Joined::Full, nullptr};
        auto& slot = games_[id];
        if (!slot) {
            slot = std::make_shared<Game>();
            slot->id = id;
            fresh = true;
        }
        game = slot;
        {
            std::lock_guard gameLock(game->mutex);
            apply(*game, *first);
        }
        attach(game);
    }
    // What came between the first fetch and the game's place here.
    if (fresh) fetchLater(game);
    return {Joined::Watching, spectator};
}

void LiveRelay::leave(const std::shared_ptr<Spectator>& spectator) {
    if (!spectator || !spectator->game) return;
    std::lock_guard lock(mutex_);
    const std::shared_ptr<Game> game = spectator->game;
    bool empty;
    {
        std::lock_guard gameLock(game->mutex);
        auto& list = game->spectators;
        list.erase(std::remove(list.begin(), list.end(), spectator.get()), list.end());
        empty = list.empty();
    }
    --spectators_;
    if (auto it = byAddress_.find(spectator->address); it != byAddress_.end() && --it->second <= 0)
        byAddress_.erase(it);
    // A game nobody here watches is not held: its lines are in the store.
    if (empty)
        if (auto it = games_.find(game->id); it != games_.end() && it->second == game) {
            games_.erase(it);
            std::lock_guard gameLock(game->mutex);
            heldBytes_ -= game->text.size();
            game->released = true;
        }
}

LiveRelay::Next LiveRelay::take(Spectator& s, std::string& out, std::size_t budget, Clock::time_point now) {
    Next next;
    Game& game = *s.game;
    std::lock_guard lock(game.mutex);
    if (s.dropped) {
        next.close = true;
        return next;
    }
    while (s.sent < game.held() && out.size() < budget) {
        const std::int64_t number = ++s.sent;
        const std::size_t begin = game.bytesThrough(number - 1), end = game.bytesThrough(number) - 1;
        out += "id: ";
        out += std::to_string(number);
        out += "\ndata: ";
        out.append(game.text, begin, end - begin);
        out += "\n\n";
    }
    if (s.sent < game.held()) return next;
    if (!game.end.empty()) {
        out += "event: end\ndata: ";
        out += game.end;
        out += "\n\n";
        next.close = true;
        return next;
    }
    // What the player does, once the lines before it are sent.
    if (game.status != s.statusSent) {
        out += "event: status\ndata: ";
        out += game.status;
        out += "\n\n";
        s.statusSent = game.status;
    }
    // The wave the player says it is on: its claim, for the page's header.
    if (game.wave != s.waveSent) {
        out += "event: wave\ndata: ";
        out += std::to_string(game.wave);
        out += "\n\n";
        s.waveSent = game.wave;
    }
    // The reads go with the lines they came with, never before them.
    if (game.reads > s.readsSent) {
        if (now - s.readsAt >= kReadsEvery) {
            out += "event: reads\ndata: ";
            out += std::to_string(game.reads);
            out += "\n\n";
            s.readsSent = game.reads;
            s.readsAt = now;
        } else {
            next.askAt = s.readsAt + kReadsEvery;
        }
    }
    return next;
}

bool LiveRelay::apply(Game& game, const LiveNews& news) {
    if (game.released) return true;
    if (news.from > game.held() + 1) return false;
    bool changed = false;
    const auto skip = static_cast<std::size_t>(game.held() + 1 - news.from);
    std::size_t adding = 0;
    for (std::size_t i = skip; i < news.lines.size(); ++i) adding += news.lines[i].size() + 1;
    if (adding > 0 && heldBytes_.fetch_add(adding) + adding > limits_.bytes) {
        // Past the relay's memory: the game's spectators go (and come back
        // to be told when to try again), and the game with the last of them.
        heldBytes_ -= adding;
        for (Spectator* s : game.spectators) {
            if (s->dropped) continue;
            s->dropped = true;
            s->wake(true);
        }
        return true;
    }
    for (std::size_t i = skip; i < news.lines.size(); ++i) {
        game.text += news.lines[i];
        game.text += '\n';
        game.ends.push_back(static_cast<std::uint32_t>(game.text.size()));
        changed = true;
    }
    // Reads and the end belong with the lines counted beside them.
    const bool whole = game.held() >= news.total;
    if (whole && news.reads > game.reads) {
        game.reads = news.reads;
        changed = true;
    }
    if (!news.status.empty() && news.status != game.status) {
        game.status = news.status;
        changed = true;
    }
    if (news.wave > 0 && news.wave != game.wave) {
        game.wave = news.wave;
        changed = true;
    }
    if (whole && !news.end.empty() && game.end.empty()) {
        game.end = news.end;
        changed = true;
    }
    if (changed) {
        const std::size_t heldBytes = game.bytesThrough(game.held());
        for (Spectator* s : game.spectators) {
            if (s->dropped) continue;
            const std::size_t sentBytes = game.bytesThrough(std::max(s->sent, s->joinedHeld));
            s->dropped = heldBytes - sentBytes > protocol::kMaxUnsent.bytes;
            s->wake(s->dropped);
        }
    }
    return whole;
}

std::shared_ptr<LiveRelay::Game> LiveRelay::find(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto it = games_.find(id);
    return it == games_.end() ? nullptr : it->second;
}

void LiveRelay::advance(const LiveNews& news) {
    const std::shared_ptr<Game> game = find(news.id);
    if (!game) return;
    bool whole;
    {
        std::lock_guard lock(game->mutex);
        whole = apply(*game, news);
    }
    if (!whole) fetchLater(game);
}

void LiveRelay::heard(const std::string& payload) {
    // "ID LINES READS", then " WAVE STATUS" once the player has said either
    // (STATUS "-" for none), with " end" once over.
    std::string_view rest = payload;
    std::string_view fields[7];
    int count = 0;
    while (!rest.empty() && count < 7) {
        const auto space = rest.find(' ');
        fields[count++] = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    if (!rest.empty()) return;
    const bool over = count > 0 && fields[count - 1] == "end";
    if (over) --count;
    if (count != 3 && count != 5) return;
    const auto lines = cli::parseWholeNumber(fields[1], kMaxJsonInteger);
    const auto reads = cli::parseWholeNumber(fields[2], kMaxJsonInteger);
    if (!lines || !reads) return;
    LiveNews said;
    if (count == 5) {
        const auto wave = cli::parseWholeNumber(fields[3], protocol::kMaxLiveWave);
        if (!wave || (fields[4] != "-" && !protocol::liveStatusNamed(fields[4]))) return;
        // What the player said is told while it plays, not over its end.
        if (!over) {
            said.wave = static_cast<std::int64_t>(*wave);
            if (fields[4] != "-") said.status = std::string(fields[4]);
        }
    }
    const std::shared_ptr<Game> game = find(std::string(fields[0]));
    if (!game) return;
    bool fetch;
    {
        std::lock_guard lock(game->mutex);
        fetch = static_cast<std::int64_t>(*lines) > game->held() || (over && game->end.empty());
        if (!fetch) {
            said.id = game->id;
            said.from = game->held() + 1;
            said.total = static_cast<std::int64_t>(*lines);
            said.reads = static_cast<std::int64_t>(*reads);
            apply(*game, said);
        }
    }
    if (fetch) fetchLater(game);
}

void LiveRelay::resync() {
    std::vector<std::shared_ptr<Game>> held;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, game] : games_) held.push_back(game);
    }
    for (const auto& game : held) fetchLater(game);
}

std::size_t LiveRelay::spectators() const {
    std::lock_guard lock(mutex_);
    return spectators_;
}

std::size_t LiveRelay::heldBytes() const { return heldBytes_; }

LiveRelay::Held LiveRelay::held() const {
    std::lock_guard lock(mutex_);
    return Held{games_.size(), heldBytes_.load()};
}

void LiveRelay::fetchLater(const std::shared_ptr<Game>& game) {
    {
        std::lock_guard lock(game->mutex);
        // One fetch at a time for a game; news while it runs makes it run again.
        if (game->fetching) {
            game->fetchAgain = true;
            return;
        }
        game->fetching = true;
    }
    post_([this, game] { fetchNow(game); });
}

void LiveRelay::fetchNow(const std::shared_ptr<Game>& game) {
    for (;;) {
        std::int64_t held;
        {
            std::lock_guard lock(game->mutex);
            game->fetchAgain = false;
            held = game->held();
        }
        std::optional<LiveNews> news;
        try {
            news = fetch_(game->id, held);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tenlanes-server: live game %s: %s\n", game->id.c_str(), e.what());
        }
        std::lock_guard lock(game->mutex);
        if (news) apply(*game, *news);
        if (!game->fetchAgain) {
            game->fetching = false;
            return;
        }
    }
}

}  // namespace server
