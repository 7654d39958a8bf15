#include "app/run_plan.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/message_text.h"
#include "key_files/recording_file.h"
#include "key_files/recording_writer.h"
#include "player_files/kept_file.h"
#include "player_files/recorder.h"
#include "player_files/state_dir.h"

namespace app {
namespace {

constexpr std::uint32_t kScriptSeed = 1;  // a key script without a seed line, as tenlanes-sim plays it

enum class Source { Named, Kept };

// The recording at `path`, or why not. One named on the command line is read
// as tenlanes-sim reads it; one found in the recordings folder is a kept
// file (see kept_file.h). A resumed recording whose last line was cut short
// (SIGKILL or a power cut in the middle of a write) goes on from its last
// whole line.
std::string load(const std::string& path, Source source, Mode mode, RunPlan& plan) {
    std::string error;
    std::optional<std::string> text = source == Source::Kept
                                          ? player_files::readKeptFile(path, key_files::kMaxFileBytes, error)
                                          : key_files::readScriptFile(path, error);
    if (!text && error.empty()) error = std::strerror(ENOENT);
    if (!text) return "cannot read the recording " + cli::quoteForMessage(path) + ": " + error;
    if (mode == Mode::Resume && !text->empty() && text->back() != '\n') text->resize(text->rfind('\n') + 1);
    key_files::KeyScript script = key_files::parseKeyScript(*text);
    if (script.badLine != 0)
        return key_files::badLineMessage(path, script);
    plan.recordingPath = path;
    plan.gameBegan = text->rfind(std::string("\n") + key_files::kNotBegunNote) == std::string::npos;
    plan.seed = script.seed.value_or(kScriptSeed);
    plan.lastRead = script.end ? script.end->read : -1;
    plan.script = std::move(script);
    return {};
}

// The run it ended with a quit key goes on: that key is dropped, so the
// quit tick runs as a tick without a key and the player takes over after it.
void dropQuitKey(RunPlan& plan) {
    auto& events = plan.script.events;
    const auto& end = plan.script.end;
    using key_files::RunEnd;
    if (!end || (end->how.way != RunEnd::Quit && end->how.way != RunEnd::DefeatAndQuit) || events.empty()) return;
    // The file order is the read order in a recording; the quit key is last.
    if (events.back().read == end->read && events.back().code == 8) events.pop_back();
}

std::string newestResumable(RunPlan& plan) {
    const std::optional<std::string> state = player_files::stateDir();
    if (!state) return "nothing to resume: there is no home folder to look in";
    const std::string folder = *state + "/recordings";
    for (const std::string& f : {*state, folder})
        if (std::string why = player_files::ownFolderProblem(f, true); !why.empty()) return "nothing to resume: " + why;
    std::vector<std::string> names = player_files::recordingsIn(folder);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        RunPlan candidate;
        // The game the closing line offered: one whose first wave began.
        if (!load(folder + "/" + *it, Source::Kept, Mode::Resume, candidate).empty() ||
            !resumable(candidate.script) || !candidate.gameBegan)
            continue;
        plan = std::move(candidate);
        return {};
    }
    return "nothing to resume: no recording in " + cli::quoteForMessage(folder) +
           " of a game begun ended by quitting, a hang-up or a signal (a crashed one, or one quit before its "
           "first wave: --resume FILE)";
}

}  // namespace

bool resumable(const key_files::KeyScript& script) {
    if (!script.end) return false;
    // Every way but a crash, whose last moments may be missing.
    return script.end->how.way != key_files::RunEnd::Crash;
}

PlanResult planRun(const Options& options, std::uint32_t clockSeed) {
    PlanResult result;
    RunPlan& plan = result.plan;
    // The game's keys come from the terminal on standard input: a recording
    // cannot come from there too.
    if (options.recordingPath == "-" && isatty(STDIN_FILENO)) {
        result.error = std::string(options.mode == Mode::Replay ? "--replay" : "--resume") +
                       " -: standard input is the terminal; name the recording's file";
        return result;
    }
    switch (options.mode) {
        case Mode::Replay: result.error = load(*options.recordingPath, Source::Named, options.mode, plan); break;
        case Mode::Resume:
            result.error = options.recordingPath ? load(*options.recordingPath, Source::Named, options.mode, plan)
                                                 : newestResumable(plan);
            if (result.error.empty()) dropQuitKey(plan);
            break;
        default: plan.seed = options.seed.value_or(clockSeed); break;
    }
    return result;
}

}  // namespace app
