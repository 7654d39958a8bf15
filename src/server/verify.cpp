#include "server/verify.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "cli/whole_number.h"
#include "game/main_loop.h"
#include "key_files/key_script.h"
#include "platform/headless/headless.h"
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

Verdict verifyRecording(std::string_view recording) {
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

    // The local table's rule: a lost game scores when it is lost; the game in
    // play when the run ends scores if its first wave had begun.
    std::optional<int> lastLost;
    bool gameBegan = false;
    StoryRecorder story;
    run::Settings settings;
    settings.seed = seed;
    settings.checks = script.checks;
    settings.tickLimit = kMaxVerifiedTicks;
    settings.hooks.afterTick = [&](std::int64_t, const TickResult& tick) {
        if (tick.lostGameWaves) {
            lastLost = *tick.lostGameWaves;
            gameBegan = false;
        }
        if (game.waveStarted) gameBegan = true;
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
    if (gameBegan)
        v.waves = game.wave;
    else if (lastLost)
        v.waves = *lastLost;
    else
        return refused("the game was quit before its first wave: it has no score");
    v.accepted = true;
    v.seed = seed;
    v.ticks = outcome.ticks;
    v.gameHash = hash;
    v.story = story.story(gameBegan);
    return v;
}

// "accepted WAVES SEED TICKS HASH" or "refused REASON".
std::string verdictLine(const Verdict& v) {
    if (!v.accepted) {
        std::string reason = v.reason;
        std::replace_if(reason.begin(), reason.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        return "refused " + reason + "\n";
    }
    return "accepted " + std::to_string(v.waves) + " " + std::to_string(v.seed) + " " + std::to_string(v.ticks) +
           " " + v.gameHash + "\n";
}

Verdict parseVerdictLine(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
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
    return v;
}

}  // namespace server
