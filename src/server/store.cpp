#include "server/store.h"

namespace server {
namespace {

constexpr std::pair<LiveState, const char*> kLiveStates[] = {
    {LiveState::Playing, "playing"}, {LiveState::Ending, "ending"},       {LiveState::Stored, "stored"},
    {LiveState::Refused, "refused"}, {LiveState::Abandoned, "abandoned"},
};

}  // namespace

const char* liveStateName(LiveState state) {
    for (const auto& [s, name] : kLiveStates)
        if (s == state) return name;
    return "playing";
}

std::optional<LiveState> liveStateNamed(std::string_view name) {
    for (const auto& [s, n] : kLiveStates)
        if (name == n) return s;
    return std::nullopt;
}

}  // namespace server
