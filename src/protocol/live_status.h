// What a player sharing a game is doing, as the sharing client tells the
// server beside the lines (POST /api/live/ID?...&status=WORD) and the server
// tells the spectators (event: status). It is never a line of the recording:
// the recording is the same with it or without.
#pragma once

#include <iterator>
#include <optional>
#include <string_view>

namespace protocol {

enum class LiveStatus {
    Playing,  // the ticks go on
    Waiting,  // a message of the game's waits for its key
    Placing,  // a unit bought, its place being chosen
    Paused,   // the pause panel stands
    Help,     // the help stands
    Away,     // held by itself: the window lost its focus, the tab was hidden
};

// The words, in the enum's order (the page's script holds the same list).
inline constexpr std::string_view kLiveStatusWords[] = {"playing", "waiting", "placing", "paused", "help", "away"};

constexpr std::string_view liveStatusWord(LiveStatus status) {
    return kLiveStatusWords[static_cast<int>(status)];
}

constexpr std::optional<LiveStatus> liveStatusNamed(std::string_view word) {
    for (int i = 0; i < static_cast<int>(std::size(kLiveStatusWords)); ++i)
        if (kLiveStatusWords[i] == word) return static_cast<LiveStatus>(i);
    return std::nullopt;
}

}  // namespace protocol
