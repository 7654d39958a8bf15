// tenlanes: Ten Lanes in a terminal or a window. The program on top of the
// game library and the two front ends: its command line, the run's recording and score,
// then the game.
//
// Exit status: 0 after the quit key (or the end of a watched recording); 1
// when the score table cannot be printed, or the program cannot go on (its
// memory runs out); 2 for a bad command line, a bad recording, nothing to
// resume, a file --record may not write, or a terminal that cannot be used
// (one line on standard error says why, and the terminal is left
// untouched); 3 when a recording played back goes out of step;
// 128 + N after signal N (SIGHUP 129, SIGINT 130, SIGQUIT 131, SIGTERM 143),
// and 129 when the terminal goes away. A crash dies by its own signal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/closing_line.h"
#include "app/crash_note.h"
#include "app/front_end.h"
#include "app/game_run.h"
#include "app/options.h"
#include "app/run_plan.h"
#include "app/score_keeper.h"
#include "online_client/share_session.h"
#include "online_client/submit.h"
#include "online_client/watch_session.h"
#include "player_files/recorder.h"
#include "player_files/scores.h"
#include "player_files/state_dir.h"
#include "cli/daily_seed.h"
#include "cli/message_text.h"
#include "run/run_loop.h"
#include "platform/key_feed.h"
#include "platform/program_screens.h"
#include "platform/run_ended.h"
#include "platform/terminal.h"
#include "screens/program_screens.h"
#include "tenlanes_version.h"

namespace {

using app::Mode;
using platform::keyFeed;
using app::RunOutcome;

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;
constexpr int kOutOfStep = 3;

// A front end was chosen: its screen may be open, and is closed before a
// last line is printed.
bool frontEndChosen = false;

int printScores() {
    const auto folder = player_files::stateDir();
    if (!folder) {
        std::fputs("tenlanes: no home folder to keep scores in\n", stderr);
        return 1;
    }
    const player_files::ScoreTable table = player_files::readScores(*folder);
    for (const std::string& w : table.warnings) std::fprintf(stderr, "%s\n", w.c_str());
    if (!table.ok) return 1;
    std::fputs(player_files::formatScores(table.scores, *folder + "/recordings").c_str(), stdout);
    return 0;
}

// Every run is recorded unless it is told not to be, or only watches one.
// False when the recording the command line names cannot be made.
bool startRecording(const app::Options& options, const app::RunPlan& plan, player_files::Recorder& recorder) {
    if (options.mode == Mode::Replay) return true;
    if (options.noRecord) {
        // No file: the lines are made for a game shared as it is played.
    } else if (options.recordPath) {
        if (!recorder.openFile(*options.recordPath)) return false;
    } else if (const auto state = player_files::stateDir()) {
        if (std::string why = player_files::makeFolders(*state); !why.empty())
            recorder.skip("this game is not recorded: " + why);
        else
            recorder.openInFolder(*state + "/recordings");
    } else {
        recorder.skip("this game is not recorded: there is no home folder to keep it in "
                      "(set HOME or XDG_STATE_HOME)");
    }
    recorder.header(kTenLanesVersion, plan.seed);
    return true;
}

// Descriptors 0 to 2 that the program was started without are opened on
// /dev/null before anything else is opened, so that no file of ours (a
// recording) becomes standard error and takes what is written there.
void fillStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int opened = open("/dev/null", O_RDWR | O_CLOEXEC);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
            if (opened == fd) fcntl(fd, F_SETFD, 0);
        }
}

// The command that goes on with the game left in play, when the player saw
// it end (a quit or a signal from the keyboard) and its recording can go on.
std::optional<std::string> howToGoOn(const RunOutcome& outcome, const app::Options& options, bool recorded,
                                     const std::string& recording, const std::string& program) {
    const bool leftInPlay = outcome.gameBegan &&
                            (outcome.ended == RunOutcome::Ended::Quit || outcome.ended == RunOutcome::Ended::Signal);
    if (!leftInPlay || !recorded) return std::nullopt;
    return app::resumeCommand(program, !options.recordPath, recording);
}

// Whether --record names the very file --resume goes on with ("-" is
// standard input, which may be that file too). Writing the new recording
// there would take away what the catching up still reads.
bool recordsOverResumed(const std::string& record, const std::string& resumed) {
    struct stat a, b;
    if (stat(record.c_str(), &a) != 0) return false;
    const int got = resumed == "-" ? fstat(STDIN_FILENO, &b) : stat(resumed.c_str(), &b);
    return got == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A recording read from standard input leaves the keys to the terminal the
// player sits at, as a pager does: /dev/tty becomes standard input. Without
// one, standard input stays as it is (and the terminal is refused as ever).
void keysFromTheTerminal() {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (tty < 0) return;
    const int flags = fcntl(tty, F_GETFL);
    if (flags >= 0) fcntl(tty, F_SETFL, flags & ~O_NONBLOCK);
    dup2(tty, STDIN_FILENO);
    close(tty);
}

void recordingClosed(int fd) { app::writeEndLineOnCrash(fd); }

int exitStatus(const RunOutcome& outcome) {
    switch (outcome.ended) {
        case RunOutcome::Ended::Quit: return 0;
        case RunOutcome::Ended::HangUp: return 128 + SIGHUP;
        case RunOutcome::Ended::Signal: return 128 + outcome.signal;
        case RunOutcome::Ended::OutOfStep: return kOutOfStep;
    }
    return 1;
}

// The front end the game is shown in, chosen and from now on in use; none,
// with the line that says why, when it cannot be shown.
app::FrontEndChoice showIn(const app::Options& options) {
    app::FrontEndChoice shown = app::chooseFrontEnd(options);
    if (!shown.error.empty()) {
        std::fprintf(stderr, "tenlanes: %s\n", shown.error.c_str());
        return {};
    }
    app::useFrontEnd(*shown.frontEnd, options);
    frontEndChosen = true;
    return shown;
}

// How long --watch waits for the game's first lines before it gives up, and
// at the end of a game for the server to say whether it keeps it.
constexpr std::chrono::seconds kWatchPatience{30};
constexpr std::chrono::seconds kKeptPatience{15};

// The server and the name of --submit and --share, if the command line gave them.
online_client::ServerChoice serverChoice(const app::Options& options) { return {options.server, options.playerName}; }

// tenlanes --watch URL: the game on the server, as it is played.
int watchProgram(const app::Options& options) {
    online_client::LiveWatch watch(*options.watch);
    const std::optional<std::uint32_t> seed = watch.awaitSeed(kWatchPatience);
    if (!seed) {
        std::fprintf(stderr, "tenlanes: cannot watch %s/live/%s: %s\n", cli::escapeForMessage(options.watch->server).c_str(),
                     options.watch->game.c_str(), cli::escapeForMessage(watch.problem()).c_str());
        return watch.unknownGame() ? kBadUsage : kFailed;
    }
    if (std::string why = app::openNamedFont(options); !why.empty()) {
        std::fprintf(stderr, "tenlanes: %s\n", why.c_str());
        return kBadUsage;
    }
    const app::FrontEndChoice shown = showIn(options);
    if (shown.frontEnd == nullptr) return kBadUsage;
    platform::setProgramScreens(screens::programScreens(true));
    keyFeed().watchLive(watch.recording());

    run::Outcome played = run::play(run::watchingAsPlayed(
        *seed, watch.checks(), [&watch](std::int64_t tick) { return watch.checkCameFor(tick); },
        [&watch](std::int64_t ticks) { watch.takeChecks(ticks); }));
    int status = 0;
    try {
        if (played.ended == run::Outcome::Ended::InputEnded) std::rethrow_exception(played.input);
        // A game that ends by the player's quit key keeps its last picture
        // with the notice, as every other end of a recording does.
        if (played.ended == run::Outcome::Ended::Quit) keyFeed().showEndOfRecording();
    } catch (const platform::RunEnded& end) {
        if (end.reason == platform::EndReason::NoTerminal) {
            platform::closeScreen();
            if (shown.frontEnd->name == "terminal") std::fprintf(stderr, "tenlanes: %s\n", end.what());
            return end.exitStatus();
        }
        status = end.exitStatus();
    }
    platform::closeScreen();
    if (played.ended == run::Outcome::Ended::OutOfStep) {
        std::fprintf(stderr, "tenlanes: %s/live/%s: out of step at tick %lld: %s\n",
                     cli::escapeForMessage(options.watch->server).c_str(), options.watch->game.c_str(),
                     static_cast<long long>(played.outOfStepTick), played.outOfStep.c_str());
        return kOutOfStep;
    }
    if (const std::string problem = watch.problem(); !problem.empty())
        std::fprintf(stderr, "tenlanes: the game stopped coming: %s\n", cli::escapeForMessage(problem).c_str());
    if (const std::optional<online_client::LiveEnd> end = watch.awaitEnd(kKeptPatience)) {
        if (!end->gamePath.empty())
            std::printf("The game is kept at %s%s\n", cli::escapeForMessage(options.watch->server).c_str(),
                        cli::escapeForMessage(end->gamePath).c_str());
        else if (!end->refused.empty())
            std::printf("The server did not keep the game: %s\n", cli::escapeForMessage(end->refused).c_str());
    }
    return status;
}

}  // namespace

int playProgram(int argc, char** argv) {
    const app::OptionsResult parsed = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "tenlanes: %s (see tenlanes --help)\n", parsed.error.c_str());
        return kBadUsage;
    }
    app::Options options = parsed.options;
    const std::time_t now = std::time(nullptr);
    switch (options.mode) {
        case Mode::Help: std::fputs(app::usageText().c_str(), stdout); return 0;
        case Mode::Version: std::printf("tenlanes %s\n", kTenLanesVersion); return 0;
        case Mode::Scores: return printScores();
        case Mode::DailySeed:
            std::printf("%u\n", static_cast<unsigned>(cli::dailySeed(options.seedDate.value_or(cli::utcDate(now)))));
            return 0;
        case Mode::Submit: return online_client::submitGame(options.submitPath, serverChoice(options));
        case Mode::Watch: return watchProgram(options);
        default: break;
    }
    if (options.daily) options.seed = cli::dailySeed(cli::utcDate(now));
    const app::PlanResult planned = app::planRun(options, static_cast<std::uint32_t>(now));
    if (!planned.error.empty()) {
        std::fprintf(stderr, "tenlanes: %s\n", planned.error.c_str());
        return kBadUsage;
    }
    const app::RunPlan& plan = planned.plan;
    if (options.recordPath && options.mode != Mode::Replay && !options.noRecord)
        if (std::string why = player_files::recordTargetProblem(*options.recordPath, player_files::stateDir()); !why.empty()) {
            std::fprintf(stderr, "tenlanes: %s\n", why.c_str());
            return kBadUsage;
        }
    if (std::string why = app::openNamedFont(options); !why.empty()) {
        std::fprintf(stderr, "tenlanes: %s\n", why.c_str());
        return kBadUsage;
    }
    const std::string program = argv[0] != nullptr ? argv[0] : "";
    if (options.mode == Mode::Resume && options.recordPath &&
        recordsOverResumed(*options.recordPath, plan.recordingPath)) {
        const std::string goOn = plan.recordingPath == "-" ? app::resumeCommand(program, true, {}) + " -"
                                                           : app::resumeCommand(program, false, plan.recordingPath);
        std::fprintf(stderr,
                     "tenlanes: --record names the recording that --resume goes on with, and would take it away; "
                     "to go on with that game, run: %s (without --record: its new recording goes to the "
                     "recordings folder)\n",
                     goOn.c_str());
        return kBadUsage;
    }
    // A game shared as it is played: the server, the name and the token are
    // checked before the screen opens.
    online_client::LiveShare share;
    if (std::string why = options.share ? share.prepare(serverChoice(options)) : ""; !why.empty()) {
        std::fprintf(stderr, "tenlanes: %s\n", why.c_str());
        return kBadUsage;
    }
    if (options.recordingPath == "-") keysFromTheTerminal();
    const app::FrontEndChoice shown = showIn(options);
    if (shown.frontEnd == nullptr) return kBadUsage;

    // One run at a time goes on with a recording: a second would score the
    // same game twice. A run still being recorded holds its file the same way.
    player_files::RecordingHold hold;
    if (options.mode == Mode::Resume) {
        if (std::string why = hold.take(plan.recordingPath); !why.empty()) {
            std::fprintf(stderr, "tenlanes: cannot resume %s: %s\n", cli::quoteForMessage(plan.recordingPath).c_str(),
                         why.c_str());
            return kBadUsage;
        }
    }

    player_files::Recorder recorder;
    share.start(
        recorder, [&feed = keyFeed()] { return feed.readsObservedSoFar(); },
        [&feed = keyFeed()] { return feed.playerStatus(); }, [] { return long{app::waveSoFar()}; });
    if (!startRecording(options, plan, recorder)) {
        for (const std::string& w : recorder.warnings()) std::fprintf(stderr, "%s\n", w.c_str());
        return kBadUsage;
    }
    app::writeEndLineOnCrash(recorder.fd());
    recorder.whenClosed(recordingClosed);
    if (recorder.makesLines()) keyFeed().setKeyObserver([&](long read, int code) { recorder.key(read, code); });
    platform::setProgramScreens(screens::programScreens(options.mode == Mode::Replay));
    if (options.mode == Mode::Replay) keyFeed().watchRecording(plan.script.events, plan.lastRead);
    if (options.mode == Mode::Resume) keyFeed().catchUpWithRecording(plan.script.events, plan.lastRead);
    app::ScoreKeeper scores(player_files::stateDir(), plan.seed, recorder.path());

    RunOutcome outcome;
    try {
        // Where the game is watched, once the server has said, under the picture.
        outcome = app::playRun(plan, options.mode, recorder, scores, [&] {
            if (const auto at = share.newAddress()) platform::setProgramScreens(screens::programScreens(false, *at));
        });
    } catch (const platform::RunEnded& end) {  // the checked terminal or display cannot be opened,
        platform::closeScreen();                // or the recording cannot be caught up with
        app::writeEndLineOnCrash(-1);
        recorder.discard({});  // it holds nothing new
        if (end.reason == platform::EndReason::CannotCatchUp) {
            std::fprintf(stderr, "tenlanes: cannot resume %s: %s, up to read %ld; its next key comes too late\n",
                         cli::quoteForMessage(plan.recordingPath).c_str(), end.what(), keyFeed().readsMadeSoFar());
        } else if (shown.frontEnd->name == "terminal") {  // the window says itself what went wrong
            std::fprintf(stderr, "tenlanes: %s\n", end.what());
        }
        return end.exitStatus();
    }
    platform::closeScreen();
    app::writeEndLineOnCrash(-1);

    if (outcome.ended == RunOutcome::Ended::OutOfStep) {
        // A resumed run that goes out of step never reached the player: its
        // recording holds nothing new.
        if (options.mode == Mode::Resume) recorder.discard({});
        std::fprintf(stderr, "tenlanes: %s%s: out of step at tick %lld: %s\n",
                     options.mode == Mode::Resume ? "cannot resume " : "",
                     cli::quoteForMessage(plan.recordingPath).c_str(), static_cast<long long>(outcome.outOfStepTick),
                     outcome.outOfStep.c_str());
        return kOutOfStep;
    }
    // A resumed run stopped while catching up holds nothing the recording it
    // went on with does not: its new recording goes.
    const bool caughtUpOnly = options.mode == Mode::Resume && !outcome.playerTookOver;
    const bool recorded = recorder.recording() && !caughtUpOnly;  // until the end line closes the file
    if (caughtUpOnly && recorder.makesLines()) {
        recorder.discard(recorder.recording()
                             ? "the resumed game was stopped before it was yours again; nothing new was recorded"
                             : "");
    } else if (recorder.makesLines()) {
        recorder.end(keyFeed().readsMadeSoFar(), app::howItEnded(outcome), outcome.gameBegan, outcome.lostAGame);
    }
    // A resumed run that ends before the player takes over holds nothing
    // the recording's run did not score.
    if (outcome.playerTookOver && outcome.lastGameScores) scores.score(*outcome.lastGameScores);

    const std::optional<std::string> submitWith =
        recorded ? std::optional(app::submitCommand(program, !options.recordPath, recorder.path())) : std::nullopt;
    share.finish(submitWith);  // a few seconds at most, for what the server has not confirmed

    for (const std::string& w : recorder.warnings()) std::fprintf(stderr, "%s\n", w.c_str());
    for (const std::string& w : scores.warnings()) std::fprintf(stderr, "%s\n", w.c_str());
    for (const std::string& w : share.warnings()) std::fprintf(stderr, "%s\n", w.c_str());
    if (options.mode != Mode::Replay) {
        // A game the server replayed and keeps needs no submitting.
        if (const auto line = app::closingLine(scores.summary(),
                                               howToGoOn(outcome, options, recorded, recorder.path(), program),
                                               share.serverKeepsIt() ? std::nullopt : submitWith, share.watchAt()))
            std::printf("%s\n", line->c_str());
    }
    return exitStatus(outcome);
}

int main(int argc, char** argv) {
    fillStandardDescriptors();
    // Nothing leaves the program as an exception: whatever could not be
    // done is said in one line, once the screen is given back.
    try {
        return playProgram(argc, argv);
    } catch (const std::exception& e) {
        if (frontEndChosen) platform::closeScreen();
        app::writeEndLineOnCrash(-1);
        std::fprintf(stderr, "tenlanes: cannot go on: %s\n", e.what());
    } catch (...) {
        if (frontEndChosen) platform::closeScreen();
        app::writeEndLineOnCrash(-1);
        std::fputs("tenlanes: cannot go on\n", stderr);
    }
    return kFailed;
}
