#include "online_client/submit.h"

#include <cstdio>
#include <vector>

#include "cli/message_text.h"
#include "key_files/key_script.h"
#include "key_files/recording_file.h"
#include "key_files/recording_writer.h"
#include "online_client/http_post.h"
#include "online_client/server_answer.h"
#include "online_client/server_settings.h"
#include "player_files/kept_file.h"
#include "player_files/player_token.h"
#include "player_files/recorder.h"
#include "player_files/state_dir.h"

namespace online_client {
namespace {

int refuse(int status, const std::string& line) {
    std::fprintf(stderr, "tenlanes: %s\n", line.c_str());
    return status;
}

// A recording a run finished: it has its end line, and that end is not a
// crash (whose last moments may be missing).
bool finished(const key_files::KeyScript& script) {
    return script.badLine == 0 && script.end && script.end->how.way != key_files::RunEnd::Crash;
}

// A finished recording the server can score: the game left in play had
// begun its first wave (no note says otherwise before the end line), or a
// game was lost in the run, which is its score: a note says so, or (in a
// recording written before that note) the run was quit right after the
// loss. A game opened and quit at once has neither, and the server refuses
// it.
bool scored(const std::string& text, const key_files::KeyScript& script) {
    auto noted = [&text](const char* note) { return text.rfind(std::string("\n") + note) != std::string::npos; };
    return !noted(key_files::kNotBegunNote) || noted(key_files::kLostGameNote) ||
           script.end->how.way == key_files::RunEnd::DefeatAndQuit;
}

}  // namespace

NewestGames newestGames(const std::string& folder) {
    NewestGames newest;
    if (!player_files::ownFolderProblem(folder).empty()) return newest;
    const std::vector<std::string> names = player_files::recordingsIn(folder);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const std::string path = folder + "/" + *it;
        std::string error;
        const std::optional<std::string> text = player_files::readKeptFile(path, key_files::kMaxFileBytes, error);
        if (!text) continue;
        const key_files::KeyScript script = key_files::parseKeyScript(*text);
        if (!finished(script)) continue;
        if (!newest.finished) newest.finished = path;
        if (scored(*text, script)) {
            newest.scored = path;
            break;
        }
    }
    return newest;
}

std::optional<std::string> newestFinishedGame(const std::string& folder) { return newestGames(folder).finished; }

int submitGame(const std::optional<std::string>& named, const ServerChoice& given) {
    // The settings file fills in what the command line leaves out.
    const ServerSettings settings = serverSettings(given, "--submit");
    if (!settings.error.empty()) return refuse(kSubmitBadArguments, settings.error);

    const std::optional<std::string> state = player_files::stateDir();
    std::string path;
    if (named) {
        path = *named;
    } else {
        const NewestGames newest = state ? newestGames(*state + "/recordings") : NewestGames{};
        const std::string folder =
            state ? cli::quoteForMessage(*state + "/recordings") : std::string("the recordings folder");
        if (!newest.finished)
            return refuse(kSubmitBadArguments,
                          "--submit: no finished game in " + folder + " to send; name a recording: --submit FILE");
        if (!newest.scored)
            return refuse(kSubmitBadArguments, "--submit: no game with a score in " + folder +
                                                   " (each was quit before its first wave); name a recording: "
                                                   "--submit FILE");
        path = *newest.scored;
    }
    std::string error;
    const std::optional<std::string> recording = key_files::readScriptFile(path, error);
    if (!recording) return refuse(kSubmitBadArguments, "cannot read the recording " + cli::quoteForMessage(path) + ": " + error);
    if (const key_files::KeyScript script = key_files::parseKeyScript(*recording); script.badLine != 0)
        return refuse(kSubmitBadArguments, cli::quoteForMessage(path) + ":" + std::to_string(script.badLine) +
                                               ": bad line: " + script.error);

    if (!state) return refuse(kSubmitBadArguments, "no home folder to keep a player token in (set HOME or XDG_STATE_HOME)");
    const ServerTokens tokens = serverTokens(settings, *state);
    if (!tokens.error.empty()) return refuse(kSubmitBadArguments, tokens.error);

    const HttpReply reply = postText(settings.server + "/api/games?name=" + percentEncoded(settings.name), tokens.token,
                                     *recording, tokens.former);
    if (!reply.answered)
        return refuse(kSubmitUnreachable, "cannot reach " + cli::quoteForMessage(settings.server) + ": " + reply.error);
    // Answered: the server has moved the former token's names, or has none.
    if (tokens.former) player_files::formerTokenSent(*state, settings.origin);
    const ServerAnswer answer = readServerAnswer(reply.status, reply.body, reply.retryAfter);
    switch (answer.kind) {
        case ServerAnswer::Kind::Accepted:
            std::printf("%s place %ld. Watch it at %s%s\n",
                        answer.alreadyThere ? "The server had this game already:" : "Accepted:", answer.place,
                        cli::escapeForMessage(settings.server).c_str(), answer.gamePath.c_str());
            return kSubmitAccepted;
        case ServerAnswer::Kind::Refused:
            return refuse(kSubmitRefused, "the server refused " + cli::quoteForMessage(path) + ": " + answer.reason);
        case ServerAnswer::Kind::Unreachable: break;
    }
    return refuse(kSubmitUnreachable, cli::quoteForMessage(settings.server) + ": " + answer.reason);
}

}  // namespace online_client
