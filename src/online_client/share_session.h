// tenlanes --share: the run's recording sent to a server as it is written
// (share_sender.h), so that anyone can watch the game there as it is played.
// The server, the name and the player's token are those of --submit, and
// are checked before the screen opens. Once the server has started the
// game, the hint line under the picture says where it is watched; after the
// run, the sender has a few seconds for what is left, and what it could not
// send is said in one line, with the command that sends the whole game.
//
// With --no-record the lines are still made and sent, and no file is
// written (what the server did not get can then not be sent later).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online_client/server_settings.h"
#include "online_client/share_sender.h"
#include "player_files/recorder.h"

namespace online_client {

// The time the sender has after the run for the lines still unconfirmed.
inline constexpr std::chrono::milliseconds kShareFinishTime{5000};

class LiveShare {
public:
    // For a run that shares: empty when it can, else why not, one line.
    // Nothing is sent yet.
    std::string prepare(const ServerChoice& given);
    bool sharing() const { return target_.has_value(); }

    // The recorder's lines go to the server from now on; `readsSoFar` gives
    // the key reads made so far, from any thread, each counted once its key
    // line (if it has one) is among the lines given; `statusSoFar` what the
    // player is doing and `waveSoFar` the wave the game is on, told to the
    // spectators beside the lines.
    void start(player_files::Recorder& recorder, std::function<long()> readsSoFar,
               std::function<protocol::LiveStatus()> statusSoFar = {}, std::function<long()> waveSoFar = {});
    // On the game's thread, between ticks: where the game is watched, the
    // first time it is asked after the server has said (printable).
    std::optional<std::string> newAddress();

    // After the run (the end line written, or none to come): the sender's
    // last few seconds, then what became of it. `submitWith` is the
    // command that sends the run's recording, if it has one.
    void finish(const std::optional<std::string>& submitWith);
    // One line each, for standard error.
    const std::vector<std::string>& warnings() const { return warnings_; }
    // For the closing line: where the game is watched, if anywhere.
    std::optional<std::string> watchAt() const { return watchAt_; }
    // The server replayed the game and keeps it: there is nothing to submit.
    bool serverKeepsIt() const { return keeps_; }

private:
    std::optional<LiveTarget> target_;
    // Where the former token is noted as sent once the server has answered.
    std::string stateFolder_, origin_;
    std::unique_ptr<LiveSender> sender_;
    bool announced_ = false;
    std::vector<std::string> warnings_;
    std::optional<std::string> watchAt_;
    bool keeps_ = false;
};

// The line that says what a finished sender left undone (empty: nothing),
// from its report and the command that sends the whole game, if any.
std::string shareWarning(const LiveReport& report, const std::optional<std::string>& submitWith);

}  // namespace online_client
