// What no one player may hold alone, without a network: the replays' places
// and turns, the replay ticks' budgets, and the relay's spectators and memory.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "server/live_relay.h"
#include "server/rate_limit.h"
#include "server/replay_queue.h"

namespace {

using server::ReplayQueue;

// The queue is built with one replay running at a time, three places in all and two for a key. So
// the third take for "a" fails on its key's share, while "c", holding nothing, fails because a, a
// and b fill all three.
TEST(FairShare, AnAddressHoldsAFewPlacesAndTheAddressesTakeTurns) {
    ReplayQueue queue(1, 3, 2);
    ReplayQueue::Refused why = ReplayQueue::Refused::None;
    auto a1 = queue.take("a", why);
    auto a2 = queue.take("a", why);
    ASSERT_TRUE(a1 && a2);
    EXPECT_FALSE(queue.take("a", why));
    EXPECT_EQ(why, ReplayQueue::Refused::KeysTaken);
    auto b1 = queue.take("b", why);
    ASSERT_TRUE(b1);
    EXPECT_FALSE(queue.take("c", why));
    EXPECT_EQ(why, ReplayQueue::Refused::AllTaken);
    // Letting go of the ticket gives its place back, and a take that succeeds sets why back to
    // None.
    a1.reset();
    EXPECT_TRUE(queue.take("c", why));
    EXPECT_EQ(why, ReplayQueue::Refused::None);

    // While one replay runs, "a" queues three and "b" one: b's comes second,
    // not behind all of a's.
    std::mutex m;
    std::condition_variable changed;
    bool release = false;
    std::vector<std::string> order;
    // This job holds the only runner until release is set, so the four jobs below are all queued
    // before the first of them can run. Without it the order would depend on timing.
    queue.run("x", [&] {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return release; });
    });
    // The name is captured by copy because the parameter is gone once the outer lambda returns;
    // the job runs later on another thread.
    const auto job = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(m);
            order.push_back(name);
            changed.notify_all();
        };
    };
    queue.run("a", job("a1"));
    queue.run("a", job("a2"));
    queue.run("a", job("a3"));
    queue.run("b", job("b1"));
    {
        std::unique_lock lock(m);
        release = true;
        changed.notify_all();
        // Waiting gives up the mutex, which the held job needs to wake and the others to record
        // themselves. The time limit turns a stuck queue into a failure.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return order.size() == 4; }));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "b1", "a2", "a3"}));
}

TEST(FairShare, ReplayTicksAreBudgetedByAddressAndByToken) {
    server::ReplayBudget budget(6000);  // 100 ticks a second
    int retry = 0;
    EXPECT_TRUE(budget.allow("1.1.1.1", "ta", retry));
    budget.charge("1.1.1.1", "ta", 12000);  // twice the minute's worth
    EXPECT_FALSE(budget.allow("1.1.1.1", "tb", retry));
    // 12000 charged against 6000 leaves 6000 to make up, which at 100 ticks a second takes about
    // 60 seconds.
    EXPECT_GE(retry, 59);
    EXPECT_LE(retry, 62);
    // The same token from another address is still its own spent budget.
    EXPECT_FALSE(budget.allow("2.2.2.2", "ta", retry));
    // Both are still unspent: a refused allow costs neither the address nor the token it was asked
    // for.
    EXPECT_TRUE(budget.allow("2.2.2.2", "tb", retry));
    // A live game's end is charged to its token alone.
    budget.charge("", "tc", 7000);
    EXPECT_FALSE(budget.allow("3.3.3.3", "tc", retry));
    EXPECT_TRUE(budget.allow("3.3.3.3", "td", retry));
    // A budget of 0 means no limit, whatever is charged.
    server::ReplayBudget none(0);
    none.charge("1.1.1.1", "ta", 1 << 30);
    EXPECT_TRUE(none.allow("1.1.1.1", "ta", retry));
}

// Stands in for the stored games and runs the relay's calls at once on the caller's thread. The
// reader captures this, so a fixture must stay where it was built.
struct RelayFixture {
    std::map<std::string, server::LiveNews> store;
    server::LiveRelay relay;
    explicit RelayFixture(server::RelayLimits limits)
        : relay([this](const std::string& id, std::int64_t after) -> std::optional<server::LiveNews> {
                    const auto it = store.find(id);
                    if (it == store.end()) return std::nullopt;
                    server::LiveNews news = it->second;
                    news.from = after + 1;
                    // Line numbers start at 1: after 3, the first three lines go and from is 4. A
                    // value of after beyond the stored lines would erase past the end.
                    news.lines.erase(news.lines.begin(), news.lines.begin() + after);
                    return news;
                },
                [](std::function<void()> call) { call(); }, limits) {}
    // Each line is one character short of bytes because the relay counts one more for it, so bytes
    // must be at least 1.
    void add(const std::string& id, std::size_t lines, std::size_t bytes) {
        server::LiveNews& game = store[id];
        game.id = id;
        for (std::size_t i = 0; i < lines; ++i) game.lines.push_back(std::string(bytes - 1, 'x'));
        game.total = static_cast<std::int64_t>(game.lines.size());
    }
};

TEST(FairShare, TheRelayBoundsAnAddresssSpectatorsAndItsMemory) {
    server::RelayLimits limits;
    limits.spectatorsPerAddress = 2;
    limits.bytes = 100 * 1000;
    RelayFixture f(limits);
    f.add("g", 10, 1000);
    // 95000 bytes would fit alone, but not beside the 10000 of "g" under the limit of 100000.
    f.add("h", 95, 1000);
    const auto nothing = [](bool) {};
    auto s1 = f.relay.join("g", 0, nothing, "1.1.1.1");
    auto s2 = f.relay.join("g", 0, nothing, "1.1.1.1");
    EXPECT_EQ(s1.first, server::LiveRelay::Joined::Watching);
    EXPECT_EQ(s2.first, server::LiveRelay::Joined::Watching);
    EXPECT_EQ(f.relay.join("g", 0, nothing, "1.1.1.1").first, server::LiveRelay::Joined::AddressFull);
    EXPECT_EQ(f.relay.join("g", 0, nothing, "2.2.2.2").first, server::LiveRelay::Joined::Watching);
    f.relay.leave(s1.second);
    auto s3 = f.relay.join("g", 0, nothing, "1.1.1.1");
    EXPECT_EQ(s3.first, server::LiveRelay::Joined::Watching);
    // Three spectators are watching "g" now, yet its lines are counted once.
    EXPECT_EQ(f.relay.heldBytes(), 10u * 1000);

    // A game beyond the relay's memory is not joined.
    EXPECT_EQ(f.relay.join("h", 0, nothing, "3.3.3.3").first, server::LiveRelay::Joined::Full);
    // A game held that would grow past it drops its spectators.
    std::vector<bool> drops;
    f.store.erase("h");
    f.add("k", 1, 1000);
    auto watcher = f.relay.join("k", 0, [&](bool drop) { drops.push_back(drop); }, "3.3.3.3");
    ASSERT_EQ(watcher.first, server::LiveRelay::Joined::Watching);
    server::LiveNews more{"k", 2, std::vector<std::string>(95, std::string(999, 'y')), 96, 0, {}, {}};
    f.relay.advance(more);
    EXPECT_EQ(drops, std::vector<bool>{true});
    EXPECT_EQ(f.relay.heldBytes(), 11u * 1000);
    std::string out;
    EXPECT_TRUE(f.relay.take(*watcher.second, out, 1 << 20, server::LiveRelay::Clock::now()).close);
    // A dropped spectator still has to leave: only then are the 1000 bytes of "k" given back.
    f.relay.leave(watcher.second);
    EXPECT_EQ(f.relay.heldBytes(), 10u * 1000);
}

}  // namespace
