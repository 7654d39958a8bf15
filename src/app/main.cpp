// tenlanes: Ten Lanes in a terminal or a window. The program on top of the
// game library and the two front ends: its command line, the run's recording and score,
// then the game.
//
// Exit status: 0 after the quit key (or the end of a watched recording); 2
// for a bad command line, a bad recording, nothing to resume, or a terminal
// that cannot be used (one line on standard error says why, and the terminal
// is left untouched); 3 when a recording played back goes out of step;
// 128 + N after signal N (SIGHUP 129, SIGINT 130, SIGQUIT 131, SIGTERM 143),
// and 129 when the terminal goes away. A crash dies by its own signal.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/closing_line.h"
#include "app/crash_note.h"
#include "app/front_end.h"
#include "app/game_run.h"
#include "app/options.h"
#include "app/recorder.h"
#include "app/run_plan.h"
#include "app/score_keeper.h"
#include "app/scores.h"
#include "app/state_dir.h"
#include "cli/message_text.h"
#include "platform/ncurses/session.h"
#include "platform/program_screens.h"
#include "platform/terminal.h"
#include "screens/program_screens.h"
#include "tenlanes_version.h"

namespace {

namespace session = platform::session;
using app::Mode;
using app::RunOutcome;

constexpr int kBadUsage = 2;
constexpr int kOutOfStep = 3;

int printScores() {
    const auto folder = app::stateDir();
    if (!folder) {
        std::fputs("tenlanes: no home folder to keep scores in\n", stderr);
        return 1;
    }
    const app::ScoreTable table = app::readScores(*folder);
    for (const std::string& w : table.warnings) std::fprintf(stderr, "%s\n", w.c_str());
    if (!table.ok) return 1;
    std::fputs(app::formatScores(table.scores, *folder + "/recordings").c_str(), stdout);
    return 0;
}

// Every run is recorded unless it is told not to be, or only watches one.
// False when the recording the command line names cannot be made.
bool startRecording(const app::Options& options, const app::RunPlan& plan, app::Recorder& recorder) {
    if (options.mode == Mode::Replay || options.noRecord) return true;
    if (options.recordPath) {
        if (!recorder.openFile(*options.recordPath)) return false;
    } else if (const auto state = app::stateDir()) {
        if (std::string why = app::makeFolders(*state); !why.empty())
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
                                     const std::string& recording) {
    const bool leftInPlay = outcome.gameBegan &&
                            (outcome.ended == RunOutcome::Ended::Quit || outcome.ended == RunOutcome::Ended::Signal);
    if (!leftInPlay || !recorded) return std::nullopt;
    return app::resumeCommand(!options.recordPath, recording);
}

int exitStatus(const RunOutcome& outcome) {
    switch (outcome.ended) {
        case RunOutcome::Ended::Quit: return 0;
        case RunOutcome::Ended::HangUp: return 128 + SIGHUP;
        case RunOutcome::Ended::Signal: return 128 + outcome.signal;
        case RunOutcome::Ended::OutOfStep: return kOutOfStep;
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    fillStandardDescriptors();
    const app::OptionsResult parsed = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "tenlanes: %s (see tenlanes --help)\n", parsed.error.c_str());
        return kBadUsage;
    }
    const app::Options& options = parsed.options;
    switch (options.mode) {
        case Mode::Help: std::fputs(app::usageText().c_str(), stdout); return 0;
        case Mode::Version: std::printf("tenlanes %s\n", kTenLanesVersion); return 0;
        case Mode::Scores: return printScores();
        default: break;
    }
    const app::PlanResult planned = app::planRun(options, static_cast<std::uint32_t>(std::time(nullptr)));
    if (!planned.error.empty()) {
        std::fprintf(stderr, "tenlanes: %s\n", planned.error.c_str());
        return kBadUsage;
    }
    const app::RunPlan& plan = planned.plan;
    if (options.recordPath && options.mode != Mode::Replay && !options.noRecord)
        if (std::string why = app::recordTargetProblem(*options.recordPath); !why.empty()) {
            std::fprintf(stderr, "tenlanes: %s\n", why.c_str());
            return kBadUsage;
        }
    if (std::string why = app::openNamedFont(options); !why.empty()) {
        std::fprintf(stderr, "tenlanes: %s\n", why.c_str());
        return kBadUsage;
    }
    const app::FrontEndChoice shown = app::chooseFrontEnd(options);
    if (!shown.error.empty()) {
        std::fprintf(stderr, "tenlanes: %s\n", shown.error.c_str());
        return kBadUsage;
    }
    app::useFrontEnd(shown.frontEnd, options);

    // One run at a time goes on with a recording: a second would score the
    // same game twice. A run still being recorded holds its file the same way.
    app::RecordingHold hold;
    if (options.mode == Mode::Resume) {
        if (std::string why = hold.take(plan.recordingPath); !why.empty()) {
            std::fprintf(stderr, "tenlanes: cannot resume %s: %s\n", cli::quoteForMessage(plan.recordingPath).c_str(),
                         why.c_str());
            return kBadUsage;
        }
    }

    app::Recorder recorder;
    if (!startRecording(options, plan, recorder)) {
        for (const std::string& w : recorder.warnings()) std::fprintf(stderr, "%s\n", w.c_str());
        return kBadUsage;
    }
    app::writeEndLineOnCrash(recorder.fd());
    if (recorder.recording()) app::keyFeed().setKeyObserver([&](long read, int code) { recorder.key(read, code); });
    app::setProgramScreens(screens::programScreens(options.mode == Mode::Replay));
    if (shown.frontEnd == app::FrontEnd::Terminal) session::setWindowTitle("Ten Lanes");
    if (options.mode == Mode::Replay) app::keyFeed().watchRecording(plan.script.events, plan.lastRead);
    if (options.mode == Mode::Resume) app::keyFeed().catchUpWithRecording(plan.script.events, plan.lastRead);
    app::ScoreKeeper scores(app::stateDir(), plan.seed, recorder.path());

    RunOutcome outcome;
    try {
        outcome = app::playRun(plan, options.mode, recorder, scores);
    } catch (const session::RunEnded& end) {  // the checked terminal or display cannot be opened,
        platform::closeScreen();                // or the recording cannot be caught up with
        app::writeEndLineOnCrash(-1);
        if (end.reason == session::EndReason::CannotCatchUp) {
            if (recorder.recording()) unlink(recorder.path().c_str());  // it holds nothing new
            std::fprintf(stderr, "tenlanes: cannot resume %s: %s, up to read %ld; its next key comes too late\n",
                         cli::quoteForMessage(plan.recordingPath).c_str(), end.what(), app::keyFeed().readsMadeSoFar());
        } else if (shown.frontEnd == app::FrontEnd::Terminal) {  // the window says itself what went wrong
            std::fprintf(stderr, "tenlanes: %s\n", end.what());
        }
        return end.exitStatus();
    }
    platform::closeScreen();
    app::writeEndLineOnCrash(-1);

    if (outcome.ended == RunOutcome::Ended::OutOfStep) {
        // A resumed run that goes out of step never reached the player: its
        // recording holds nothing new.
        if (options.mode == Mode::Resume && recorder.recording()) unlink(recorder.path().c_str());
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
    if (caughtUpOnly && recorder.recording()) {
        unlink(recorder.path().c_str());
        recorder.skip("the resumed game was stopped before it was yours again; nothing new was recorded");
    } else if (recorded) {
        recorder.end(app::keyFeed().readsMadeSoFar(), app::howItEnded(outcome));
    }
    // A resumed run that ends before the player takes over holds nothing
    // the recording's run did not score.
    if (outcome.playerTookOver && outcome.gameBegan) scores.score(outcome.wavesAtEnd);

    for (const std::string& w : recorder.warnings()) std::fprintf(stderr, "%s\n", w.c_str());
    for (const std::string& w : scores.warnings()) std::fprintf(stderr, "%s\n", w.c_str());
    if (options.mode != Mode::Replay)
        if (const auto line = app::closingLine(scores.summary(), howToGoOn(outcome, options, recorded, recorder.path())))
            std::printf("%s\n", line->c_str());
    return exitStatus(outcome);
}
