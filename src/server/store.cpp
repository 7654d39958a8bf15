/*
 * Holds the decisions and spellings a store needs around its queries, none of which touch a
 * database. Live states map to words and back through one table, and a live row becomes the
 * payload sent as news when liveNewsBetween finds a change worth telling. For a new game, begunBy
 * and continuedBy sift stored games already found by anchor, with takesCopy deciding when
 * another's copy gives way.
 */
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

namespace {

bool isOver(LiveState state) {
    return state == LiveState::Stored || state == LiveState::Refused || state == LiveState::Abandoned;
}

}  // namespace

// "ID LINES READS", then " WAVE STATUS" once its player has said either
// (STATUS "-" while none was said), and " end" once the game is over.
std::string livePayload(const LiveRow& row) {
    std::string payload = row.id + " " + std::to_string(row.lines) + " " + std::to_string(row.reads);
    if (row.wave != 0 || !row.status.empty())
        payload += " " + std::to_string(row.wave) + " " + (row.status.empty() ? std::string("-") : row.status);
    // The "-" above keeps the status in its own place: 12 lines, 40 reads, wave 3 and no status
    // give "ID 12 40 3 -", so a following "end" is not read as a status.
    if (isOver(row.state)) payload += " end";
    return payload;
}

// Going from Playing to Ending is not news by itself; entering a finished state is, and just once,
// since `before` must not be finished already.
bool liveNewsBetween(const LiveRow& before, const LiveRow& after) {
    return after.lines != before.lines || after.reads != before.reads || after.wave != before.wave ||
           after.status != before.status || (isOver(after.state) && !isOver(before.state));
}

}  // namespace server

namespace server {

// The pointer points into `found`, so it is valid no longer than that vector is left unchanged.
const StoredPrefix* begunBy(const NewGame& game, const std::vector<StoredPrefix>& found) {
    for (const StoredPrefix& p : found)
        if (p.tokenHash != game.tokenHash && p.acts >= game.acts && !takesCopy(game, p.submitted)) return &p;
    return nullptr;
}

bool takesCopy(const NewGame& game, const std::string& storedSubmitted) {
    // Comparing as text gives time order because both are fixed-width UTC timestamps, largest unit
    // first.
    return game.claimedSince && storedSubmitted >= *game.claimedSince;
}

std::vector<StoredPrefix> continuedBy(const NewGame& game, const std::vector<StoredPrefix>& found) {
    std::vector<StoredPrefix> candidates;
    std::vector<std::int64_t> counts;
    for (const StoredPrefix& p : found)
        if (p.acts < game.acts && p.identity != game.identity) {
            candidates.push_back(p);
            counts.push_back(p.acts);
        }
    if (candidates.empty() || !game.prefixes) return {};
    // One call asks for the prefixes at the candidates' counts; the answers must come back one per
    // count and in the same order, as they are matched by index below.
    const std::vector<std::string> prefixes = game.prefixes(counts);
    std::vector<StoredPrefix> continued;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (prefixes[i] == candidates[i].identity) continued.push_back(candidates[i]);
    return continued;
}

}  // namespace server
