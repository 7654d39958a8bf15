/*
 * Ties one run to a LiveSender: the settings and tokens become a target, the recorder's lines are
 * piped into the sender, and the sender's last report becomes a watch address and at most one
 * warning. The calls go in the order prepare(), start(), newAddress() between ticks, finish().
 * Without a target start() makes no sender, and without a sender the later calls return at once,
 * so a run that does not share can make them all the same.
 */
#include "online_client/share_session.h"

#include "cli/message_text.h"
#include "online_client/server_settings.h"
#include "player_files/player_token.h"
#include "player_files/state_dir.h"

namespace online_client {

std::string LiveShare::prepare(const ServerChoice& given) {
    const ServerSettings settings = serverSettings(given, "--share");
    if (!settings.error.empty()) return settings.error;
    const std::optional<std::string> state = player_files::stateDir();
    if (!state) return "--share: no home folder to keep a player token in (set HOME or XDG_STATE_HOME)";
    const ServerTokens tokens = serverTokens(settings, *state);
    if (!tokens.error.empty()) return tokens.error;
    target_ = LiveTarget{settings.server, settings.name, tokens.token, tokens.former};
    // Without a former token both strings stay empty, and newAddress() takes an empty origin_ to
    // mean there is nothing to note.
    if (tokens.former) {
        stateFolder_ = *state;
        origin_ = settings.origin;
    }
    return {};
}

void LiveShare::start(player_files::Recorder& recorder, std::function<long()> readsSoFar,
                      std::function<protocol::LiveStatus()> statusSoFar, std::function<long()> waveSoFar) {
    if (!target_) return;
    sender_ = std::make_unique<LiveSender>(*target_, std::move(readsSoFar), std::move(statusSoFar),
                                           std::move(waveSoFar));
    // The callback holds a bare pointer to the sender, which finish() destroys, so the recorder
    // must be given no more lines after that.
    recorder.shareTo([sender = sender_.get()](const std::string& lines) { sender->add(lines); });
}

std::optional<std::string> LiveShare::newAddress() {
    if (!sender_ || announced_ || !sender_->started()) return std::nullopt;
    announced_ = true;
    // The server has answered the start: it has the former token's names.
    if (!origin_.empty()) player_files::formerTokenSent(stateFolder_, origin_);
    return cli::escapeForMessage(sender_->report().address);
}

void LiveShare::finish(const std::optional<std::string>& submitWith) {
    if (!sender_) return;
    const LiveReport report = sender_->finish(kShareFinishTime);
    sender_.reset();
    if (std::string line = shareWarning(report, submitWith); !line.empty()) warnings_.push_back(std::move(line));
    // A game that ended but was refused does not count as kept; watchAt_ then falls back to the
    // live address, if there is one.
    keeps_ = report.ended && report.refused.empty();
    if (keeps_ && !report.gamePath.empty())
        watchAt_ = cli::escapeForMessage(target_->server + report.gamePath);
    else if (!report.address.empty())
        watchAt_ = cli::escapeForMessage(report.address);
}

std::string shareWarning(const LiveReport& report, const std::optional<std::string>& submitWith) {
    if (report.ended) return report.refused.empty() ? "" : "tenlanes: the server refused the game: " + report.refused;
    // Silent when no line was made, or when all were confirmed and nothing stopped, even if the
    // server never reported the end: 52 of 52 gives no warning, 40 of 52 does.
    if (report.lines == 0 || (report.stopped.empty() && report.confirmed == report.lines)) return {};
    const std::string later = submitWith ? "; send the whole game later with: " + *submitWith
                                         : "; it was not recorded, so it cannot be sent again";
    const std::string why = !report.stopped.empty() ? report.stopped
                            : !report.trouble.empty() ? report.trouble
                                                      : "no answer in time";
    if (report.address.empty()) return "tenlanes: this game was not shared: " + why + later;
    const std::string where = cli::escapeForMessage(report.address);
    if (!report.stopped.empty())
        return "tenlanes: the game at " + where + " stopped at line " + std::to_string(report.confirmed) + " of " +
               std::to_string(report.lines) + ": " + why + later;
    return "tenlanes: the server did not confirm lines " + std::to_string(report.confirmed + 1) + " to " +
           std::to_string(report.lines) + " of the game at " + where + " (" + why + ")" + later;
}

}  // namespace online_client
