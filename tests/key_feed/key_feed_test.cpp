// The key feed every front end shares, driven through a fake front end of
// the table: keys typed ahead, what was shown, how long each sleep was, and
// how the run ended.
#include "platform/key_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/front_ends.h"
#include "platform/key_codes.h"
#include "platform/live_recording.h"
#include "platform/program_keys.h"
#include "platform/program_screens.h"
#include "platform/run_ended.h"
#include "platform/terminal.h"
#include "screens/bindings.h"

namespace {

using platform::EndReason;
using platform::FeedSettings;
using platform::KeyFeed;
using platform::kNoKey;
using platform::PlayerKey;
using platform::ProgramKey;
using platform::RunEnded;
namespace key = platform::key;
namespace canvas = platform::canvas;

// A waiting read found nothing typed: the test gave too few keys.
struct NothingTyped {};

// The fake's viewer steps, so that a sleep's length is its number of steps.
constexpr int kStepMs = 10;

struct Fake {
    std::deque<PlayerKey> typed;
    std::deque<PlayerKey> typedAfterDrop;  // what the player types once the keys typed before are gone
    std::vector<std::string> shown;        // "picture", the screen over it, or "alone: " and the screen
    std::vector<int> sleeps;               // the length of each sleep of the game, in ms
    int steps = 0;                         // of the sleep going on
    int turns = 0;                         // sleeps of the front end's, of any length: the turns it was given
    std::function<void()> whileAsleep;     // what happens elsewhere while the front end sleeps
    int drops = 0, repaints = 0;
    FeedSettings settings;
    platform::Backend row;
    platform::ScreenSize size;             // the screen's, for a row that says it
    const KeyFeed* told = nullptr;         // whose playerStatus() each frame notes
    std::vector<std::string> statuses;     // what it said at each frame shown
    std::vector<std::string> hints;        // the hint line, each time a frame changed it
    std::vector<std::string> statusesAtKeys;  // what playerStatus() said as each key was taken
};
Fake* fake = nullptr;

PlayerKey keyOf(int code) {
    PlayerKey k;
    k.code = code;
    return k;
}
PlayerKey hold(ProgramKey h, bool byItself = false) {
    PlayerKey k;
    k.hold = h;
    k.byItself = byItself;
    return k;
}

// The picture says "picture" on its first row; the program's screens say
// their names on the second, over it or alone.
std::string rowText(const platform::ScreenCells& cells, int row) {
    std::string text;
    for (int c = 0; c < platform::kScreenCols; ++c) text += platform::shownChar(cells.cells[row][c]);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

void showFrame(const platform::Frame& frame) {
    const std::string over = rowText(frame.cells, 1);
    const bool alone = rowText(frame.cells, 0) != "picture";
    if (frame.everyCell && !fake->shown.empty()) ++fake->repaints;
    fake->shown.push_back(alone ? "alone: " + over : over.empty() ? "picture" : over);
    if (fake->told) fake->statuses.emplace_back(protocol::liveStatusWord(fake->told->playerStatus()));
    if (frame.hintChanged) fake->hints.emplace_back(frame.hint);
}

PlayerKey nextKey(platform::Deadline until) {
    if (fake->typed.empty()) {
        // The keys typed before were all taken: the player types on.
        if (!fake->typedAfterDrop.empty()) {
            ++fake->drops;
            fake->typed = std::exchange(fake->typedAfterDrop, {});
            return {};
        }
        if (until == platform::Deadline::max()) throw NothingTyped{};
        return {};
    }
    if (fake->told) fake->statusesAtKeys.emplace_back(protocol::liveStatusWord(fake->told->playerStatus()));
    const PlayerKey k = fake->typed.front();
    fake->typed.pop_front();
    return k;
}

platform::ScreenSize sizeOf() { return fake->size; }

bool sleep(platform::Deadline until) {
    if (until != platform::Deadline::min()) ++fake->steps;
    ++fake->turns;
    if (fake->whileAsleep) fake->whileAsleep();
    return false;
}

// viewerQuitShowsEnd, viewerBeforeSleep, catchUpLookEveryReads, catchUpShowEveryMs
FeedSettings settingsOf(bool quitShowsEnd, bool beforeSleep, long lookEvery, int showEvery) {
    FeedSettings s;
    s.viewerQuitShowsEnd = quitShowsEnd;
    s.viewerBeforeSleep = beforeSleep;
    s.catchUpLookEveryReads = lookEvery;
    s.catchUpShowEveryMs = showEvery;
    s.viewerStepMs = kStepMs;
    return s;
}
const FeedSettings kTerminal = settingsOf(false, false, 4096, 250);
const FeedSettings kWindow = settingsOf(false, false, 1, -1);
const FeedSettings kPage = settingsOf(true, true, 1, -1);

class KeyFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = &f;
        fresh();
        const auto names = [](const char* name) { return [name] { platform::putText(1, 0, name); }; };
        platform::ProgramScreens screens;
        screens.paused = names("paused");
        screens.helpPages = {names("help"), names("help 2")};
        screens.replayPaused = names("replay paused");
        screens.endOfRecording = names("end of recording");
        screens.catchingUp = [](long read, long last) {
            platform::putText(1, 0, "catching up " + std::to_string(read) + "/" + std::to_string(last));
        };
        screens.tooSmall = [](int cols, int rows, int needs) {
            platform::putText(1, 0, "too small " + std::to_string(cols) + "x" + std::to_string(rows) + " of " +
                                        std::to_string(needs));
        };
        screens.livePlayer = [](const platform::LiveSituation& s) {
            using Link = platform::LiveSituation::Link;
            platform::putText(1, 0, s.link == Link::Lost   ? "link lost"
                                    : s.link == Link::Late ? "link late"
                                                           : "player " + std::string(protocol::liveStatusWord(s.status)));
        };
        screens.hint = "keys";
        screens.liveHint = [](const platform::LiveSituation& s) {
            using Link = platform::LiveSituation::Link;
            return s.link == Link::Lost ? "keys, lost" : "keys, " + std::string(protocol::liveStatusWord(s.status));
        };
        platform::setProgramScreens(std::move(screens));
    }
    void TearDown() override { fake = nullptr; }
    // What was shown, in turn: each screen once however many frames it stood.
    std::vector<std::string> shownInTurn() const {
        std::vector<std::string> told;
        for (const std::string& s : f.shown)
            if (told.empty() || told.back() != s) told.push_back(s);
        return told;
    }
    // A new front end, with `settings`; the picture says "picture".
    void fresh(const FeedSettings& settings = kWindow) {
        f = Fake();
        f.row.name = "fake";
        f.row.feed = settings;
        f.row.takesChanges = true;
        f.row.show = showFrame;
        f.row.nextKey = nextKey;
        f.row.sleep = sleep;
        platform::useFrontEnd(f.row);
        canvas::setOverlay({});
        canvas::opened();
        platform::clearScreen();
        platform::putText(0, 0, "picture");
    }
    // The game's sleep of `ms`, its length counted in the fake's steps.
    void sleepMs(KeyFeed& feed, int ms) {
        f.steps = 0;
        feed.sleepMs(ms);
        f.sleeps.push_back(f.steps * kStepMs);
    }
    Fake f;
};

// The viewer's + and - double and halve the pace up to 16 times either way;
// the page hears them before a sleep takes its length, the others between
// its steps.
TEST_F(KeyFeedTest, TheViewersPaceStopsAtItsLimits) {
    struct Case {
        const char* name;
        FeedSettings settings;
        std::vector<int> keys;
        int shift;
        std::vector<int> sleeps;  // of two sleeps of 160 ms
    };
    const int up = key::Faster, down = key::Slower;
    const std::vector<Case> cases{
        {"no key", kTerminal, {}, 0, {160, 160}},
        {"twice faster", kTerminal, {up, up}, 2, {160, 40}},
        {"faster beyond the limit", kTerminal, {up, up, up, up, up, up}, 4, {160, 10}},
        {"slower beyond the limit", kWindow, {down, down, down, down, down}, -4, {160, 2560}},
        {"faster then slower", kWindow, {up, up, down}, 1, {160, 80}},
        {"the page hears them first", kPage, {up, up, up, up, up}, 4, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.settings);
        KeyFeed feed;
        feed.watchRecording({{1, 6}}, -1);
        for (int code : c.keys) f.typed.push_back(keyOf(code));
        sleepMs(feed, 160);
        sleepMs(feed, 160);
        EXPECT_EQ(feed.paceShift(), c.shift);
        EXPECT_EQ(f.sleeps, c.sleeps);
    }
}

// A paused recording stands with its notice until the viewer goes on; keys
// meanwhile never reach the game, and the recording's key comes at its read.
TEST_F(KeyFeedTest, PauseWhileWatching) {
    struct Case {
        const char* name;
        FeedSettings settings;
        std::vector<PlayerKey> keys;
        bool goesOn;           // else the run ends
        bool endNoticeFirst;   // ... after the end-of-recording notice
    };
    const PlayerKey space = keyOf(key::Build);
    const std::vector<Case> cases{
        {"space and space again", kTerminal, {space, keyOf(key::Cancel), keyOf(key::Up), space}, true, false},
        {"the pause key goes on too", kTerminal, {hold(ProgramKey::Pause), hold(ProgramKey::Help), hold(ProgramKey::Pause)}, true, false},
        {"a lost focus neither pauses nor goes on", kWindow,
         {hold(ProgramKey::Pause, true), space, hold(ProgramKey::Pause, true), space}, true, false},
        {"q while paused quits", kWindow, {space, keyOf(key::Quit)}, false, false},
        {"q while paused on the page shows the end", kPage, {space, keyOf(key::Quit), keyOf(key::Up)}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.settings);
        KeyFeed feed;
        std::vector<std::pair<long, int>> seen;
        feed.setKeyObserver([&](long read, int code) { seen.emplace_back(read, code); });
        feed.watchRecording({{2, key::Right}}, 5);
        f.typed.assign(c.keys.begin(), c.keys.end());
        bool ended = false;
        try {
            EXPECT_EQ(feed.readKey(false), kNoKey);  // read 1: the viewer's keys are answered first
        } catch (const RunEnded& e) {
            ended = true;
            EXPECT_EQ(e.reason, EndReason::Quit);
        } catch (const NothingTyped&) {
            ADD_FAILURE() << "waited for a key";
        }
        EXPECT_EQ(ended, !c.goesOn);
        if (c.goesOn) {
            EXPECT_TRUE(f.typed.empty());
            EXPECT_EQ(feed.readKey(false), key::Right);
            EXPECT_EQ(seen, (std::vector<std::pair<long, int>>{{2, key::Right}}));
            EXPECT_EQ(f.shown, (std::vector<std::string>{"replay paused", "picture"}));
            continue;
        }
        EXPECT_EQ(feed.readsMadeSoFar(), 0);
        EXPECT_TRUE(seen.empty());
        ASSERT_FALSE(f.shown.empty());
        EXPECT_EQ(f.shown.back(), c.endNoticeFirst ? "end of recording" : "replay paused");
        EXPECT_EQ(feed.recordingRanOut(), c.endNoticeFirst);
    }
}

// The pause panel: the help first on ?, any key back to the panel, q quits
// from the panel only; a read that does not wait gives no key after it.
TEST_F(KeyFeedTest, ThePausePanelHoldsThePlayersRead) {
    f.typed = {hold(ProgramKey::Help), keyOf(key::Quit), hold(ProgramKey::Pause, true), hold(ProgramKey::Pause), keyOf(key::Down)};
    KeyFeed feed;
    EXPECT_EQ(feed.readKey(false), kNoKey);
    EXPECT_EQ(f.shown, (std::vector<std::string>{"help", "paused", "paused", "picture"}));
    EXPECT_EQ(feed.readKey(false), key::Down);
    EXPECT_EQ(feed.readsMadeSoFar(), 2);

    f.typed = {hold(ProgramKey::Pause), keyOf(key::Quit)};
    try {
        feed.readKey(true);
        ADD_FAILURE() << "q on the panel went on";
    } catch (const RunEnded& e) {
        EXPECT_EQ(e.reason, EndReason::Quit);
    }
}

// A screen of fewer rows than the front end's fewest holds the game with
// the notice, which names them, until q; one of as many or more plays, and
// the bottom line of the program's screens stands on its last row.
TEST_F(KeyFeedTest, TheFewestRowsAreTheFrontEnds) {
    struct Case {
        const char* name;
        int fewestRows, rows;
        const char* notice;  // none: the game is shown
        int lastShownRow;
    };
    const Case cases[] = {
        {"the picture's rows", 25, 25, nullptr, 24},
        {"one fewer than the picture's", 25, 24, "alone: too small 80x24 of 25", 23},
        {"a terminal without the help line", 24, 24, nullptr, 23},
        {"fewer than the terminal's", 24, 23, "alone: too small 80x23 of 24", 22},
        {"taller", 24, 40, nullptr, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedSettings settings = kTerminal;
        settings.fewestRows = c.fewestRows;
        fresh(settings);
        f.row.size = sizeOf;
        f.size = {platform::kScreenCols, c.rows};
        EXPECT_EQ(platform::lastShownRow(), c.lastShownRow);
        KeyFeed feed;
        f.typed = {keyOf(key::Right), keyOf(key::Quit)};
        if (c.notice == nullptr) {
            EXPECT_EQ(feed.readKey(false), key::Right);
            EXPECT_TRUE(f.shown.empty());
            continue;
        }
        try {
            feed.readKey(false);
            ADD_FAILURE() << "the game was played";
        } catch (const RunEnded& e) {
            EXPECT_EQ(e.reason, EndReason::Quit);
        }
        EXPECT_EQ(f.shown, std::vector<std::string>{c.notice});
    }
    fresh();
    EXPECT_EQ(platform::lastShownRow(), platform::kScreenRows - 1) << "a front end that says no size";
}

// The help's pages: the keys that turn them go on and back, a key that
// cannot turn further or any other key goes back to the panel; a lost
// focus changes nothing.
TEST_F(KeyFeedTest, TheHelpTurnsItsPages) {
    struct Case {
        const char* name;
        std::vector<PlayerKey> keys;  // after ?, up to the panel
        std::vector<std::string> shown;
    };
    const PlayerKey next = keyOf(key::Right), back = keyOf(key::Left);
    const std::vector<Case> cases{
        {"any other key goes back", {keyOf(key::Build)}, {"help", "paused"}},
        {"on and back", {next, back, keyOf(key::Up)}, {"help", "help 2", "help", "paused"}},
        {"on past the last page goes back", {next, next}, {"help", "help 2", "paused"}},
        {"back from the first page goes back", {back}, {"help", "paused"}},
        {"the quit key only goes back", {next, keyOf(key::Quit)}, {"help", "help 2", "paused"}},
        {"a lost focus changes nothing", {next, hold(ProgramKey::Pause, true), hold(ProgramKey::Pause)},
         {"help", "help 2", "help 2", "paused"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        KeyFeed feed;
        f.typed = {hold(ProgramKey::Help)};
        f.typed.insert(f.typed.end(), c.keys.begin(), c.keys.end());
        f.typed.push_back(hold(ProgramKey::Pause));
        EXPECT_EQ(feed.readKey(false), kNoKey);
        std::vector<std::string> shown = c.shown;
        shown.push_back("picture");
        EXPECT_EQ(f.shown, shown);
    }
}

// Every key of the bindings does to a watched recording what the bindings
// say, the same in every backend: pause and go on, the pace doubled or
// halved, stop; a key with nothing to say there does nothing.
TEST_F(KeyFeedTest, TheViewersKeysAreTheBindings) {
    for (const FeedSettings& settings : {kTerminal, kWindow, kPage}) {
        for (const screens::KeyBinding& b : screens::keyBindings()) {
            const std::string does(b.watching);
            SCOPED_TRACE(std::string(*b.keys.begin()) + ": " + (does.empty() ? "nothing" : does));
            fresh(settings);
            KeyFeed feed;
            feed.watchRecording({{1, key::Right}}, 5);
            const PlayerKey pressed = b.programKey == ProgramKey::None ? keyOf(b.code) : hold(b.programKey);
            f.typed = {pressed, pressed};  // the second goes on from a pause
            bool stopped = false;
            try {
                EXPECT_EQ(feed.readKey(false), key::Right);
            } catch (const RunEnded&) {
                stopped = true;
            } catch (const NothingTyped&) {
                ADD_FAILURE() << "waited for a key";
            }
            const bool paused = !f.shown.empty() && f.shown.front() == "replay paused";
            EXPECT_EQ(paused, does == "pause, go on");
            EXPECT_EQ(stopped, does == "stop");
            EXPECT_EQ(feed.paceShift(), does.starts_with("faster") ? 2 : does.starts_with("slower") ? -2 : 0);
            EXPECT_TRUE(does.empty() || paused || stopped || feed.paceShift() != 0) << "a binding the feed ignores";
        }
    }
}

// Catching up plays the recording's keys under its own read numbers; the
// player's read after its end is numbered on, and finds none of the keys
// typed while it caught up.
TEST_F(KeyFeedTest, HandOverAfterCatchUpDropsTheKeysTypedMeanwhile) {
    struct Case {
        const char* name;
        long lastRead;            // the recording's, -1: its last key's
        std::vector<bool> waits;  // of the reads, in turn
        std::vector<int> keys;    // what they give; the last is the player's
    };
    const std::vector<Case> cases{
        {"reads that do not wait", -1, {false, false, false, false}, {key::Right, kNoKey, key::Build, key::Left}},
        {"a waiting read jumps to the next key", -1, {false, true, false}, {key::Right, key::Build, key::Left}},
        {"a waiting read with no key left is the player's", 5, {false, false, false, true},
         {key::Right, kNoKey, key::Build, key::Left}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(kTerminal);
        KeyFeed feed;
        std::vector<std::pair<long, int>> seen;
        feed.setKeyObserver([&](long read, int code) { seen.emplace_back(read, code); });
        feed.catchUpWithRecording({{1, key::Right}, {3, key::Build}}, c.lastRead);
        f.typed = {keyOf(key::Up), keyOf(key::Down)};  // typed while it catches up
        f.typedAfterDrop = {keyOf(key::Left)};
        for (std::size_t i = 0; i < c.waits.size(); ++i) {
            ASSERT_TRUE(feed.catchingUp());
            EXPECT_EQ(feed.readKey(c.waits[i]), c.keys[i]) << "read " << i + 1;
        }
        EXPECT_FALSE(feed.catchingUp());
        EXPECT_EQ(f.drops, 1);
        EXPECT_EQ(f.repaints, 1);
        EXPECT_EQ(f.shown.front(), "alone: catching up 0/" + std::to_string(c.lastRead < 0 ? 3 : c.lastRead));
        EXPECT_EQ(seen, (std::vector<std::pair<long, int>>{{1, key::Right}, {3, key::Build}, {4, key::Left}}));
    }
}

// A placement passes on until a key: catching up with a recording whose
// next key lies further than kMaxIdlePlacementPasses passes away gives up,
// one whose key comes at the very next read does not.
TEST_F(KeyFeedTest, CatchingUpGivesUpOnlyPastTheIdleBound) {
    constexpr long kBound = platform::kMaxIdlePlacementPasses;
    struct Case {
        long keyAt;
        bool givesUp;
    };
    for (const Case& c : std::vector<Case>{{kBound + 1, false}, {kBound + 2, true}}) {
        SCOPED_TRACE(c.keyAt);
        fresh(kTerminal);
        KeyFeed feed;
        feed.catchUpWithRecording({{c.keyAt, key::Build}}, c.keyAt + 10);
        for (long pass = 0; pass < kBound; ++pass) {
            ASSERT_EQ(feed.readKey(false), kNoKey);
            feed.flushInput();  // every placement pass drops what waits
        }
        try {
            EXPECT_EQ(feed.readKey(false), key::Build);
            EXPECT_FALSE(c.givesUp);
        } catch (const RunEnded& e) {
            EXPECT_TRUE(c.givesUp);
            EXPECT_EQ(e.reason, EndReason::CannotCatchUp);
        }
    }
}

// q stops a catch-up: where the keys are looked at on every read (the
// window), at once; where only every 4096 reads and a quarter second (the
// terminal), not at the first read.
TEST_F(KeyFeedTest, QStopsACatchUpWhenTheKeysAreLookedAt) {
    for (const auto& [settings, quits] : std::vector<std::pair<FeedSettings, bool>>{{kWindow, true}, {kTerminal, false}}) {
        fresh(settings);
        KeyFeed feed;
        feed.catchUpWithRecording({{1, key::Right}, {50, key::Build}}, -1);
        f.typed = {keyOf(key::Up), keyOf(key::Quit)};
        try {
            EXPECT_EQ(feed.readKey(false), key::Right);
            EXPECT_FALSE(quits);
            EXPECT_EQ(f.typed.size(), 2u);
        } catch (const RunEnded& e) {
            EXPECT_TRUE(quits);
            EXPECT_EQ(e.reason, EndReason::Quit);
        }
    }
}

// A read is counted for another thread (a game shared as it is played) only
// once its key has reached the observer, which writes its line; the count of
// the reads made comes first, for the end line a crash writes.
TEST_F(KeyFeedTest, AReadIsObservedOnceItsKeyIsHandedOn) {
    KeyFeed feed;
    std::vector<std::pair<long, long>> counted;  // made, observed, as the observer sees them
    feed.setKeyObserver([&](long, int) { counted.emplace_back(feed.readsMadeSoFar(), feed.readsObservedSoFar()); });
    EXPECT_EQ(feed.readKey(false), kNoKey);
    EXPECT_EQ(feed.readsObservedSoFar(), 1);
    f.typed = {keyOf(key::Right)};
    EXPECT_EQ(feed.readKey(false), key::Right);
    EXPECT_EQ(counted, (std::vector<std::pair<long, long>>{{2, 1}}));
    EXPECT_EQ(feed.readsObservedSoFar(), 2);
}

// A game watched as it is played: no read is played before the player is
// known to have made it; meanwhile the picture stands and the front end
// sleeps in the viewer's steps until the news comes.
TEST_F(KeyFeedTest, AGameAsItIsPlayedWaitsForThePlayersReads) {
    fresh(kTerminal);
    platform::LiveRecording live;
    live.addKey({2, key::Right});  // the player has made read 2
    KeyFeed feed;
    feed.watchLive(live);
    EXPECT_EQ(feed.readKey(false), kNoKey);
    EXPECT_EQ(feed.readKey(false), key::Right);
    int looks = 0;
    f.whileAsleep = [&] {
        if (++looks == 3) live.playerRead(3);
    };
    f.shown.clear();
    EXPECT_EQ(feed.readKey(false), kNoKey);  // read 3, once the player has made it
    EXPECT_GE(looks, 3);
    EXPECT_EQ(f.shown.front(), "picture");
    // The end line's read is the last: the end notice then stands until a key.
    f.whileAsleep = {};
    live.ended(3);
    f.typed = {keyOf(key::Up)};
    try {
        feed.readKey(false);
        ADD_FAILURE() << "a read past the end line was played";
    } catch (const RunEnded& e) {
        EXPECT_EQ(e.reason, EndReason::Quit);
    }
    EXPECT_EQ(f.shown.back(), "end of recording");
    EXPECT_TRUE(feed.recordingRanOut());
}

// Far behind the player, the game catches up at full speed: no sleep and no
// picture, how far it has come shown instead, the front end given its turn
// all the same (a page hears its lines and keys only then); within
// kLiveBehindReads its pictures are shown, and within kLiveCloseReads it
// follows at the game's own pace.
TEST_F(KeyFeedTest, AGameAsItIsPlayedCatchesUpThenFollows) {
    fresh(kPage);
    constexpr long kReads = 1000;
    platform::LiveRecording live;
    live.playerRead(kReads);
    KeyFeed feed;
    feed.watchLive(live);
    for (long read = 1; kReads - read > platform::kLiveBehindReads; ++read) {
        ASSERT_EQ(feed.readKey(false), kNoKey);
        feed.refresh();
        sleepMs(feed, 70);
        ASSERT_EQ(f.sleeps.back(), 0) << "read " << read;
    }
    EXPECT_EQ(f.shown.front(), "alone: catching up 1/1000");
    EXPECT_EQ(std::count(f.shown.begin(), f.shown.end(), "picture"), 0);
    EXPECT_GE(f.turns, 1);
    // Nearer, the pictures are shown, still without the sleeps, until it is
    // close behind the player; from there on, at the game's pace.
    for (long read = kReads - platform::kLiveBehindReads; kReads - read > platform::kLiveCloseReads; ++read) {
        ASSERT_EQ(feed.readKey(false), kNoKey);
        feed.refresh();
        ASSERT_EQ(f.shown.back(), "picture") << "read " << read;
        sleepMs(feed, 70);
        ASSERT_EQ(f.sleeps.back(), 0) << "read " << read;
    }
    ASSERT_EQ(feed.readKey(false), kNoKey);
    feed.refresh();
    sleepMs(feed, 70);
    EXPECT_EQ(f.sleeps.back(), 70);
    EXPECT_EQ(f.shown.back(), "picture");
}

// What the player does, for a shared game's spectators: a tick's own read
// plays, a later one in the tick places a unit, a waiting read is a
// message's; the pause panel, the help, and a hold that came by itself
// (away, until a key of the player's comes); after them, as before.
TEST_F(KeyFeedTest, ThePlayersStatusIsWhatTheFeedIsDoing) {
    using protocol::LiveStatus;
    KeyFeed feed;
    f.told = &feed;
    f.typed = {hold(ProgramKey::Pause), hold(ProgramKey::Help), keyOf(key::Up), hold(ProgramKey::Pause)};
    feed.beginTick();
    EXPECT_EQ(feed.readKey(false), kNoKey);
    EXPECT_EQ(f.shown, (std::vector<std::string>{"paused", "help", "paused", "picture"}));
    EXPECT_EQ(f.statuses, (std::vector<std::string>{"paused", "help", "paused", "playing"}));
    EXPECT_EQ(feed.playerStatus(), LiveStatus::Playing);
    EXPECT_EQ(feed.readKey(false), kNoKey);  // a placement pass
    EXPECT_EQ(feed.playerStatus(), LiveStatus::Placing);
    f.typed = {keyOf(key::Build)};
    EXPECT_EQ(feed.readKey(true), key::Build);
    EXPECT_EQ(feed.playerStatus(), LiveStatus::Waiting);
    feed.beginTick();
    f.statuses.clear();
    f.typed = {hold(ProgramKey::Pause, true), hold(ProgramKey::Pause, true), keyOf(key::Up), hold(ProgramKey::Pause)};
    EXPECT_EQ(feed.readKey(false), kNoKey);
    EXPECT_EQ(f.statuses, (std::vector<std::string>{"away", "away", "paused", "playing"}));
    EXPECT_EQ(feed.playerStatus(), LiveStatus::Playing);
}

// Away ends when the player is back (the focus again, the tab shown): the
// pause panel stands on, and the player goes on with the pause key. Back
// while playing, or in the help, changes nothing.
TEST_F(KeyFeedTest, AwayEndsWhenThePlayerIsBack) {
    KeyFeed feed;
    f.told = &feed;
    const PlayerKey back = hold(ProgramKey::Back, true);
    feed.beginTick();
    f.typed = {back};
    EXPECT_EQ(feed.readKey(false), kNoKey);
    EXPECT_TRUE(f.statuses.empty()) << "back while playing holds nothing";
    f.statusesAtKeys.clear();
    f.typed = {hold(ProgramKey::Pause, true), back, hold(ProgramKey::Help), back, keyOf(key::Up),
               hold(ProgramKey::Pause)};
    feed.beginTick();
    EXPECT_EQ(feed.readKey(false), kNoKey);
    // Back draws nothing again: the panel and the help stand as they are.
    EXPECT_EQ(f.shown, (std::vector<std::string>{"paused", "help", "paused", "picture"}));
    EXPECT_EQ(f.statuses, (std::vector<std::string>{"away", "help", "paused", "playing"}));
    // As each key was taken: the lost focus while playing, back while away,
    // the help key once back, back in the help, the key that leaves it, p.
    EXPECT_EQ(f.statusesAtKeys, (std::vector<std::string>{"playing", "away", "paused", "help", "help", "paused"}));
}

// A spectator is told what the player does (but playing) and when the link
// is lost, over the picture, and sees the picture alone again after.
TEST_F(KeyFeedTest, ASpectatorIsToldWhatThePlayerDoes) {
    fresh(kTerminal);
    platform::LiveRecording live;
    live.playerRead(1);
    KeyFeed feed;
    feed.watchLive(live);
    EXPECT_EQ(feed.readKey(false), kNoKey);
    int looks = 0;
    f.whileAsleep = [&] {
        ++looks;
        if (looks == 2) live.playerStatus(protocol::LiveStatus::Paused);
        if (looks == 4) live.linkLost(true);
        if (looks == 6) live.linkLost(false);
        if (looks == 8) live.playerStatus(protocol::LiveStatus::Playing);
        if (looks == 10) live.playerRead(2);
    };
    EXPECT_EQ(feed.readKey(false), kNoKey);  // read 2, once the player has made it
    EXPECT_EQ(shownInTurn(), (std::vector<std::string>{"picture", "player paused", "link lost", "player paused", "picture"}));
    // The hint line under the picture says it too, from the first frame.
    EXPECT_EQ(f.hints, (std::vector<std::string>{"keys, playing", "keys, paused", "keys, lost", "keys, paused",
                                                 "keys, playing"}));
    // A recording watched after it has the plain hint back.
    feed.watchRecording({}, -1);
    canvas::show();
    EXPECT_EQ(f.hints.back(), "keys");
}

// A pause told, and then the player's last reads and the end come together
// (the status that it played on never reached the spectator): the notice
// goes, and the last reads are drawn as the game's own picture before the
// end notice.
TEST_F(KeyFeedTest, TheEndTakesAwayWhatWasToldOfThePlayer) {
    fresh(kTerminal);
    platform::LiveRecording live;
    live.playerRead(1);
    KeyFeed feed;
    feed.watchLive(live);
    EXPECT_EQ(feed.readKey(false), kNoKey);
    int looks = 0;
    f.whileAsleep = [&] {
        ++looks;
        if (looks == 2) live.playerStatus(protocol::LiveStatus::Paused);
        if (looks == 4) {
            live.playerRead(3);
            live.ended(3);
        }
    };
    EXPECT_EQ(feed.readKey(false), kNoKey);  // read 2
    f.whileAsleep = {};
    EXPECT_EQ(feed.readKey(false), kNoKey);  // read 3, the last
    f.typed = {keyOf(key::Up)};  // the end notice stands until a key
    try {
        feed.readKey(false);
        ADD_FAILURE() << "a read past the end line was played";
    } catch (const RunEnded&) {
    }
    EXPECT_EQ(shownInTurn(), (std::vector<std::string>{"picture", "player paused", "picture", "end of recording"}));
}

// The game's end ends what its player was doing: a pause the end came in is
// not told over the last picture, nor a status that comes after the end.
TEST(LiveRecordingTest, TheEndClearsWhatThePlayerWasDoing) {
    platform::LiveRecording live;
    live.playerStatus(protocol::LiveStatus::Paused);
    live.linkLost(true);
    live.ended(5);
    live.playerStatus(protocol::LiveStatus::Help);
    const platform::LiveRecording::News news = live.take();
    EXPECT_TRUE(news.over);
    EXPECT_EQ(news.situation, platform::LiveSituation{});
}

}  // namespace
