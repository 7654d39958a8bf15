// The page's program: the game on the web backend, with its recording and
// scores kept in the browser, or a recording opened in the page watched, or
// a game on the page's server watched as it is played.
//   tenlanes.js [--seed N]      play (the page passes ?seed=N)
//   tenlanes.js --watch         watch the recording the player opened
//   tenlanes.js --live          watch the game the page's script follows (/live/ID)
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/message_text.h"
#include "cli/whole_number.h"
#include "platform/canvas.h"
#include "platform/front_ends.h"
#include "platform/key_feed.h"
#include "platform/run_ended.h"
#include "platform/terminal.h"
#include "platform/web/page.h"
#include "key_files/key_script.h"
#include "key_files/recording_writer.h"
#include "run/games_scored.h"
#include "run/run_loop.h"
#include "screens/drawing.h"
#include "screens/notices.h"
#include "screens/program_screens.h"
#include "state/state.h"
#include "tenlanes_version.h"
#include "web/live_game.h"
#include "web/page_store.h"

namespace {

namespace page = platform::page;
using platform::keyFeed;

constexpr std::uint32_t kScriptSeed = 1;  // a key script without a seed line, as tenlanes-sim plays it

struct Played {
    std::uint32_t seed = 0;
    run::GamesScored scored;
};
Played played;
// The recording of the game in play, in the same bytes as the terminal's.
key_files::RecordingWriter recording(web::storeRecordingLine);

// The picture the game left, with `draw` over it, until a key.
void standWith(std::function<void()> draw) {
    platform::canvas::setOverlay(std::move(draw));
    platform::canvas::show();
    page::waitForPlayerKey();
}

[[noreturn]] void standWithNotice(const std::string& text) {
    standWith([text] { screens::drawBottomLine(text); });
    web::startAgain();
}

// The run ends by quitting: from the game's own quit key or the pause panel
// (which may stand over a lost game's message: that game then scores).
[[noreturn]] void endByQuitting() {
    const run::GamesScored& scored = played.scored;
    if (const std::optional<int> waves = scored.lastGameScores()) web::storeScore(*waves, played.seed);
    recording.end(keyFeed().readsMadeSoFar(),
                  key_files::endingByQuitting(scored.gameInPlayBegan(), scored.lostAGame()),
                  scored.gameInPlayBegan(), scored.lostAGame());
    standWithNotice("The game has ended: any key starts a new one.");
}

void play(std::uint32_t seed) {
    played.seed = seed;
    web::startStoredRecording();
    recording.begin(kTenLanesVersion, std::time(nullptr), seed);
    keyFeed().setKeyObserver([](long read, int code) { recording.key(read, code); });
    // The page cannot throw: q on the pause panel ends the run here.
    platform::setRunEnding([](const platform::RunEnded&) { endByQuitting(); });
    run::Settings settings;
    settings.seed = seed;
    settings.hooks.afterTick = [](std::int64_t ticks, const TickResult& tick) {
        if (const std::optional<int> lost = played.scored.afterTick(tick)) web::storeScore(*lost, played.seed);
        recording.tickDone(ticks);
    };
    run::play(settings);  // ends only by the game's quit key: the page has no other end
    endByQuitting();
}

// A recording the simulator refuses is refused in its words, from the same
// reader over the same bytes.
void watch(web::WatchedFile file) {
    key_files::KeyScript script = key_files::parseKeyScript(file.bytes);
    // The text's memory goes back before the viewer sorts the keys: a
    // recording of 64 MiB is a few hundred MiB of keys and copies.
    std::string().swap(file.bytes);
    if (script.badLine != 0) {
        const std::string refusal = key_files::badLineMessage(file.name, script);
        web::showNotice(refusal + " Any key starts a new game.");
        standWithNotice(refusal);
    }
    // q, or the end of the recording seen: a new game.
    platform::setRunEnding([](const platform::RunEnded&) { web::startAgain(); });
    // Without a last read, the recording ends at its last key.
    long last = script.end ? script.end->read : -1;
    if (last < 0) {
        last = 0;
        for (const platform::KeyEvent& e : script.events) last = std::max(last, e.read);
    }
    keyFeed().watchRecording(std::move(script.events), last);
    run::Settings settings;
    settings.seed = script.seed.value_or(kScriptSeed);
    settings.checks = script.checks;
    run::Outcome outcome = run::play(settings);
    // The watched game ended by its recorded quit key: a check line left
    // after it cannot be met, as the terminal's viewer says too.
    run::failOnChecksLeft(outcome, script.checks);
    if (outcome.ended == run::Outcome::Ended::OutOfStep)
        standWithNotice("Out of step at tick " + std::to_string(outcome.outOfStepTick) + ": " +
                        outcome.outOfStep + ".");
    standWith(screens::drawEndOfRecording);
    web::startAgain();
}

// How long the page waits for the game's seed line before it gives up, in
// its waits of 20 ms.
constexpr int kSeedWaits = 30 * 50;

// The game the page's script follows on the server (web/live_game.h), in the
// viewer, as it is played: far behind the player it catches up at full speed,
// then it follows at the player's pace.
[[noreturn]] void watchLive() {
    key_files::LiveLines& live = web::liveGame();
    for (int wait = 0; !live.seed() && !live.isOver() && wait < kSeedWaits; ++wait) emscripten_sleep(20);
    if (!live.seed()) {
        platform::initScreen();
        if (web::liveProblem().empty())
            web::showNotice(live.isOver() ? "The game ended before it began." : "The server sent no game in 30 s.");
        standWithNotice("There is no game to watch: any key starts a new one.");
    }
    // q, or the end of the game seen: a new game.
    platform::setRunEnding([](const platform::RunEnded&) { web::startAgain(); });
    keyFeed().watchLive(live.recording());
    const run::Outcome outcome = run::play(run::watchingAsPlayed(
        *live.seed(), live.checks(), [&live](std::int64_t tick) { return live.checkCameFor(tick); },
        [&live](std::int64_t ticks) { live.takeChecks(ticks); }));
    if (outcome.ended == run::Outcome::Ended::OutOfStep)
        standWithNotice("Out of step at tick " + std::to_string(outcome.outOfStepTick) + ": " +
                        outcome.outOfStep + ".");
    // The game ended by the player's quit key: its last picture, with the
    // notice every other end of a recording has.
    standWith(screens::drawEndOfRecording);
    web::startAgain();
}

}  // namespace

// The key reads made so far, for the page's script that shares the game as
// it is played (tenlanes-online.js): the clock its spectators follow.
extern "C" EMSCRIPTEN_KEEPALIVE double tenlanes_reads_so_far() {
    return static_cast<double>(keyFeed().readsMadeSoFar());
}

// The wave the game in play is on, for the same script, told beside the
// lines: the script runs only while the game waits, so the record stands
// between ticks. 0 before the game has begun.
extern "C" EMSCRIPTEN_KEEPALIVE int tenlanes_wave_so_far() { return game.wave; }

// What the player is doing, for the same script: told to the spectators
// beside the lines (protocol/live_status.h's words, in their order).
extern "C" EMSCRIPTEN_KEEPALIVE int tenlanes_player_status() { return static_cast<int>(keyFeed().playerStatus()); }

namespace {

bool watchingAny = false;
// No keyboard: the page shows the pad's buttons, and the status line names them.
bool touchScreen = false;

void setProgramScreens() {
    platform::setProgramScreens(screens::programScreens(
        watchingAny, {}, touchScreen ? screens::HintControls::TouchButtons : screens::HintControls::Keyboard));
}

}  // namespace

// The page shows its touch buttons, before the program starts or as it runs.
extern "C" EMSCRIPTEN_KEEPALIVE void tenlanes_touch_screen() {
    if (std::exchange(touchScreen, true)) return;
    setProgramScreens();
}

int main(int argc, char** argv) {
    platform::useFrontEnd(page::kBackend);
    const std::string_view mode = argc > 1 ? argv[1] : "";
    watchingAny = mode == "--watch" || mode == "--live";
    setProgramScreens();
    if (mode == "--live") watchLive();
    if (mode == "--watch") {
        if (std::optional<web::WatchedFile> file = web::recordingToWatch()) watch(std::move(*file));
        standWithNotice("There is no recording to watch: any key starts a new game.");
    }
    std::optional<std::uint64_t> seed;
    if (mode == "--seed" && argc > 2) {
        seed = cli::parseWholeNumber(argv[2], 4294967295u);
        if (!seed) {
            platform::initScreen();
            standWithNotice("The seed " + cli::quoteForMessage(argv[2]) +
                            " is not a whole number from 0 to 4294967295: any key plays another.");
        }
    }
    play(static_cast<std::uint32_t>(seed.value_or(static_cast<std::uint64_t>(std::time(nullptr)))));
    return 0;
}
