/*
 * Puts a stopwatch around a store: apart from listenLive, each override hands its arguments to the
 * wrapped store unchanged and reports the time the call took to Metrics under its own
 * DatabaseCall. The work is done by the timed template, whose local Timer reports on the way out,
 * whether the call returned or threw. Results and exceptions reach the caller as the wrapped store
 * gave them. The wrapper holds nothing but two references, so the store and the metrics must
 * outlive it.
 */
#include "server/measured_store.h"

#include <type_traits>

namespace server {
namespace {

// A new timed call needs a DatabaseCall value, a name at the same place in kCallNames and a higher
// kDatabaseCalls, since the value is an index into two arrays of that size.
class MeasuredStore final : public Store {
public:
    MeasuredStore(Store& store, Metrics& metrics) : store_(store), metrics_(metrics) {}

    AddResult addGame(const NewGame& game) override {
        return timed(DatabaseCall::AddGame, [&] { return store_.addGame(game); });
    }
    // Whatever time the store spends inside keyOf during this call counts as the call's own.
    int keyNames(int most, const std::function<std::string(const std::string&)>& keyOf) override {
        return timed(DatabaseCall::KeyNames, [&] { return store_.keyNames(most, keyOf); });
    }
    void moveToken(const std::string& from, const std::string& to) override {
        // The store's call gives nothing back here, so the lambda ends in a 0 that becomes timed's
        // result and is dropped.
        timed(DatabaseCall::MoveToken, [&] {
            store_.moveToken(from, to);
            return 0;
        });
    }
    std::vector<GameRow> table(const TableQuery& query) override {
        return timed(DatabaseCall::Table, [&] { return store_.table(query); });
    }
    std::optional<GameRow> game(std::int64_t id) override {
        return timed(DatabaseCall::Game, [&] { return store_.game(id); });
    }
    std::optional<std::string> recording(std::int64_t id) override {
        return timed(DatabaseCall::Recording, [&] { return store_.recording(id); });
    }
    void keepStory(std::int64_t id, const std::string& story) override {
        timed(DatabaseCall::KeepStory, [&] {
            store_.keepStory(id, story);
            return 0;
        });
    }
    std::optional<std::string> story(std::int64_t id) override {
        return timed(DatabaseCall::Story, [&] { return store_.story(id); });
    }
    std::int64_t gameCount() override {
        return timed(DatabaseCall::GameCount, [&] { return store_.gameCount(); });
    }
    std::uint64_t gamesVersion() override {
        return timed(DatabaseCall::GamesVersion, [&] { return store_.gamesVersion(); });
    }
    std::vector<std::pair<std::int64_t, std::string>> gamesWithoutIdentity(int limit) override {
        return timed(DatabaseCall::GamesWithoutIdentity, [&] { return store_.gamesWithoutIdentity(limit); });
    }
    void setPlayed(std::int64_t id, const NewGame* played) override {
        timed(DatabaseCall::SetPlayed, [&] {
            store_.setPlayed(id, played);
            return 0;
        });
    }
    LiveStart startLive(const LiveRow& row, const std::vector<std::string>& lines, LiveCaps caps) override {
        return timed(DatabaseCall::StartLive, [&] { return store_.startLive(row, lines, caps); });
    }
    // A false is timed like a true and passed on: the timer does not look at results.
    bool updateLive(const std::string& id, const LiveUpdate& update) override {
        return timed(DatabaseCall::UpdateLive, [&] { return store_.updateLive(id, update); });
    }
    std::optional<LiveRow> liveGame(const std::string& id) override {
        return timed(DatabaseCall::LiveGame, [&] { return store_.liveGame(id); });
    }
    std::vector<std::string> liveLines(const std::string& id, std::int64_t after, std::int64_t through) override {
        return timed(DatabaseCall::LiveLines, [&] { return store_.liveLines(id, after, through); });
    }
    std::vector<LiveRow> playingLive(int limit) override {
        return timed(DatabaseCall::PlayingLive, [&] { return store_.playingLive(limit); });
    }
    std::vector<std::string> quietLive(std::int64_t heardBefore) override {
        return timed(DatabaseCall::QuietLive, [&] { return store_.quietLive(heardBefore); });
    }
    void forgetLive(std::int64_t endedBefore) override {
        timed(DatabaseCall::ForgetLive, [&] {
            store_.forgetLive(endedBefore);
            return 0;
        });
    }
    // Not a call a request waits for: the listener's connection of its own.
    std::unique_ptr<LiveListener> listenLive(std::function<void(const std::string&)> heard,
                                             std::function<void()> resync) override {
        // The listener comes straight from the wrapped store, so what it does later does not pass
        // through this class.
        return store_.listenLive(std::move(heard), std::move(resync));
    }

private:
    // A call that fails is timed too: a database that cannot be reached
    // shows as slow calls, not as none.
    template <class Call>
    std::invoke_result_t<Call> timed(DatabaseCall which, Call call) {
        // The destructor does the reporting, so it runs once call() has finished, and also while
        // an exception unwinds. The clock starts when timer is built, just before the call.
        struct Timer {
            Metrics& metrics;
            DatabaseCall which;
            std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
            ~Timer() { metrics.databaseCall(which, std::chrono::steady_clock::now() - start); }
        } timer{metrics_, which};
        return call();
    }

    Store& store_;
    Metrics& metrics_;
};

}  // namespace

// The caller keeps ownership of store and must destroy the result first; runServer does so by
// declaring the store before the wrapper.
std::unique_ptr<Store> measureStore(Store& store, Metrics& metrics) {
    return std::make_unique<MeasuredStore>(store, metrics);
}

}  // namespace server
