#include "server/verify.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "cli/whole_number.h"
#include "game/main_loop.h"
#include "game/purchase.h"
#include "key_files/key_script.h"
#include "platform/headless/headless.h"
#include "platform/key_codes.h"
#include "run/games_scored.h"
#include "run/run_loop.h"
#include "server/sha256.h"
#include "state/state.h"

namespace server {
namespace {

namespace headless = platform::headless;

constexpr std::uint32_t kDefaultSeed = 1;  // as tenlanes-sim plays a script without a seed line

Verdict refused(std::string reason) {
    Verdict v;
    v.reason = std::move(reason);
    return v;
}

// The seed, the keys by read and where the run ended: all a replay depends on.
std::string gameText(std::uint32_t seed, std::vector<platform::KeyEvent> events,
                     const std::optional<key_files::End>& end) {
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.read < b.read; });
    std::string text = key_files::seedLine(seed);
    for (const auto& e : events) text += key_files::keyLine(e.read, e.code);
    if (end) text += "end " + std::to_string(end->read) + "\n";
    return text;
}

}  // namespace

// A key is tried with the game's own handler for the read it came to, and
// what that handler may change put back: selection keys change the quit
// flag, the unit picked and the speed; placement keys the cursor and, when
// they cancel, the stocks. (The tests hold the handlers to that, against a
// copy of the whole record.) What it changed is the act: the unit picked,
// where the cursor went, a placement cancelled or made; the build key in
// play always acts (it buys, or says there is not enough and waits), and so
// does any key that ends a wait. The speed is how fast the game is shown,
// not what is played, and the quit key ends the run as an end line does.
std::optional<Act> actAt(platform::ReadKind kind, int key, std::int64_t read) {
    if (key == platform::kNoKey) return std::nullopt;
    switch (kind) {
        case platform::ReadKind::Waiting: return Act{read, 'w', 0};
        case platform::ReadKind::Tick: {
            if (key == platform::key::Build) return Act{read, 'b', 0};
            if (key == platform::key::Quit) return std::nullopt;
            const int picked = game.selectedType, delay = game.delayMs;
            const Flag quit = game.quitRequested;
            handleSelectionKey(key);
            const int now = game.selectedType;
            game.selectedType = picked;
            game.delayMs = delay;
            game.quitRequested = quit;
            if (now == picked) return std::nullopt;
            return Act{read, 's', static_cast<std::uint64_t>(now)};
        }
        case platform::ReadKind::Pass: {
            const auto cursorAt = [] { return static_cast<std::uint64_t>(game.cursorRow) << 8 | game.cursorCol; };
            if (key == platform::key::Build) {
                if (!canPlaceAtCursor()) return std::nullopt;
                return Act{read, 'P', cursorAt()};
            }
            const int row = game.cursorRow, col = game.cursorCol, gold = game.gold, wood = game.wood;
            const std::uint64_t before = cursorAt();
            const bool last = actOnPlacementKey(key) == PassEnd::Last;
            const std::uint64_t after = cursorAt();
            game.cursorRow = row;
            game.cursorCol = col;
            game.gold = gold;
            game.wood = wood;
            if (last) return Act{read, 'c', 0};
            if (after == before) return std::nullopt;
            return Act{read, 'p', after};
        }
    }
    return std::nullopt;
}

namespace {

// Hears the replay's reads and keeps their acts.
class ActWatch {
public:
    ActWatch(std::vector<Act>& acts, ReadCheck check) : acts_(acts), check_(std::move(check)) {}

    void operator()(platform::ReadKind kind, int key) {
        ++reads_;
        if (check_) check_(kind, key, reads_);
        if (auto act = actAt(kind, key, reads_)) acts_.push_back(*act);
    }

private:
    std::vector<Act>& acts_;
    ReadCheck check_;
    std::int64_t reads_ = 0;
};

}  // namespace

Verdict verifyRecording(std::string_view recording, ReadCheck check) {
    key_files::KeyScript script = key_files::parseKeyScript(recording);
    if (script.badLine != 0)
        return refused("line " + std::to_string(script.badLine) + ": bad line: " + script.error);
    const std::uint32_t seed = script.seed.value_or(kDefaultSeed);
    const std::string hash = sha256Hex(gameText(seed, script.events, script.end));

    // A fresh record, as a new process has: a replay owes nothing to the one before.
    static const GameState fresh{};
    game = fresh;
    headless::reset();
    headless::setScript(script.events);
    if (script.end) headless::setLastRead(script.end->read);
    std::vector<Act> acts;
    headless::watchReads(ActWatch(acts, std::move(check)));

    // The rule every table scores by (run/games_scored.h): a lost game scores
    // when it is lost, the one the run ends with if it had begun or was being
    // lost.
    run::GamesScored scored;
    StoryRecorder story;
    run::Settings settings;
    settings.seed = seed;
    settings.checks = script.checks;
    settings.tickLimit = kMaxVerifiedTicks;
    settings.hooks.afterTick = [&](std::int64_t, const TickResult& tick) {
        scored.afterTick(tick);
        story.afterTick(tick);
    };
    run::Outcome outcome = run::play(settings);
    if (outcome.ended == run::Outcome::Ended::TickLimit)
        return refused("the game did not end within " + std::to_string(kMaxVerifiedTicks) + " ticks");
    if (outcome.ended == run::Outcome::Ended::InputEnded) {
        try {
            std::rethrow_exception(outcome.input);
        } catch (const headless::InputExhausted&) {
            // The recording has ended, or the game waits for a key that never comes.
        } catch (const headless::PlacementIdle&) {
            return refused("placement found no key in " + std::to_string(headless::kMaxIdlePlacementPasses) +
                           " passes in a row, up to read " + std::to_string(headless::readClock()));
        }
    }
    // Every check line must be met: one the replay never reached is a lie too.
    run::failOnChecksLeft(outcome, script.checks);
    if (outcome.ended == run::Outcome::Ended::OutOfStep)
        return refused("out of step at tick " + std::to_string(outcome.outOfStepTick) + ": " + outcome.outOfStep);

    Verdict v;
    // The game the run ended with scores if it had begun or was being lost
    // as the run ended, else the last game lost. A game being lost as the
    // run ended is still the story's game in play: no tick after the loss
    // told the story of it.
    const std::optional<int> endedWith = scored.lastGameScores();
    if (endedWith)
        v.waves = *endedWith;
    else if (const std::optional<int> lost = scored.lastLost())
        v.waves = *lost;
    else
        return refused("the game was quit before its first wave: it has no score");
    v.accepted = true;
    v.seed = seed;
    v.ticks = outcome.ticks;
    v.gameHash = hash;
    v.story = story.story(endedWith.has_value());
    v.acts = std::move(acts);
    return v;
}

// "accepted WAVES SEED TICKS HASH" or "refused REASON".
std::string verdictLine(const Verdict& v) {
    if (!v.accepted) {
        std::string reason = v.reason;
        std::replace_if(reason.begin(), reason.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        return "refused " + reason + "\n";
    }
    std::string text = "accepted " + std::to_string(v.waves) + " " + std::to_string(v.seed) + " " +
                       std::to_string(v.ticks) + " " + v.gameHash + "\n";
    for (const Act& act : v.acts) text += actLine(act);
    return text;
}

Verdict parseVerdictLine(std::string_view text) {
    const auto firstEnd = text.find('\n');
    std::string_view line = text.substr(0, firstEnd);
    std::string_view rest = firstEnd == std::string_view::npos ? std::string_view{} : text.substr(firstEnd + 1);
    constexpr std::string_view kRefused = "refused ", kAccepted = "accepted ";
    if (line.starts_with(kRefused)) return refused(std::string(line.substr(kRefused.size())));
    if (!line.starts_with(kAccepted)) return refused("the replay gave no verdict");
    line.remove_prefix(kAccepted.size());
    std::string_view fields[4];
    for (int i = 0; i < 4; ++i) {
        const auto space = line.find(' ');
        fields[i] = line.substr(0, i == 3 ? line.size() : space);
        if (i < 3) {
            if (space == std::string_view::npos) return refused("the replay gave no verdict");
            line.remove_prefix(space + 1);
        }
    }
    const auto waves = cli::parseWholeNumber(fields[0], 2147483647);
    const auto seed = cli::parseWholeNumber(fields[1], 4294967295u);
    const auto ticks = cli::parseWholeNumber(fields[2], 9223372036854775807u);
    if (!waves || !seed || !ticks || fields[3].size() != 64) return refused("the replay gave no verdict");
    Verdict v;
    v.accepted = true;
    v.waves = static_cast<int>(*waves);
    v.seed = static_cast<std::uint32_t>(*seed);
    v.ticks = static_cast<std::int64_t>(*ticks);
    v.gameHash = std::string(fields[3]);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        if (end == std::string_view::npos) return refused("the replay gave no verdict");
        const auto act = parseActLine(rest.substr(0, end));
        if (!act || (!v.acts.empty() && act->read <= v.acts.back().read)) return refused("the replay gave no verdict");
        v.acts.push_back(*act);
        rest.remove_prefix(end + 1);
    }
    return v;
}

}  // namespace server
