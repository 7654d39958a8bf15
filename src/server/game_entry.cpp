/*
 * Carries a game from its replay's verdict into the store and turns the store's answer into a
 * status, a reason or JSON. enterGame is the main path: it stops at a refused verdict, otherwise
 * gathers the whole NewGame, adds it once, and maps each kind of result to its status. The
 * description of the play is a step of its own, needing only the game and what was played. Budgets
 * are made beforehand by budgetsFor, and their key texts are read again when a refusal is worded.
 */
#include "server/game_entry.h"

#include <cstdio>

#include <memory>

#include "server/kept_recording.h"
#include "server/player_name.h"
#include "server/text.h"

namespace server {

std::string gameJson(const GameRow& g) {
    return "{\"game\":" + std::to_string(g.id) + ",\"name\":" + jsonString(g.name) +
           ",\"waves\":" + std::to_string(g.waves) + ",\"seed\":" + std::to_string(g.seed) +
           ",\"day\":" + jsonString(g.day) + ",\"submitted\":" + jsonString(g.submitted) + "}";
}

std::string utcTimestamp(std::time_t when) {
    std::tm tm{};
    gmtime_r(&when, &tm);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::vector<StorageBudget> budgetsFor(const StorageLimits& limits, const std::string& tokenHash,
                                      const std::string& address) {
    std::vector<StorageBudget> budgets;
    // The widening comes before the multiplication, so a large KiB limit cannot overflow an int.
    // The words "token " and "address " keep the two kinds of key apart, and enterGame tells by
    // the latter whose budget ran out.
    if (limits.playerKibADay > 0) budgets.push_back({"token " + tokenHash, std::int64_t{limits.playerKibADay} * 1024});
    if (limits.addressKibADay > 0 && !address.empty())
        budgets.push_back({"address " + address, std::int64_t{limits.addressKibADay} * 1024});
    return budgets;
}

void describePlayed(NewGame& g, GamePlayed played) {
    // Shared, because the prefixes closure below must keep the acts alive after this call, and
    // copies of the closure can then use the same acts.
    const auto kept = std::make_shared<const GamePlayed>(std::move(played));
    g.identity = kept->identity();
    g.acts = static_cast<std::int64_t>(kept->acts.size());
    // A game with too few acts has no anchor, and the anchor fields stay as NewGame sets them.
    if (const auto anchor = kept->anchor()) {
        g.anchorLevel = anchor->level;
        g.anchorHash = anchor->hash;
    }
    for (const Anchor& a : kept->anchorsWithin()) g.anchorsWithin.emplace_back(a.level, a.hash);
    g.prefixes = [kept](const std::vector<std::int64_t>& counts) { return kept->prefixes(counts); };
}

GameEntry enterGame(Store& store, const std::string& name, const std::string& tokenHash,
                    const std::string& recording, const Verdict& verdict, std::time_t now,
                    std::optional<std::string> claimedSince, std::vector<StorageBudget> budgets) {
    GameEntry entry;
    if (!verdict.accepted) {
        entry.status = 422;
        entry.reason = verdict.reason;
        return entry;
    }
    NewGame g;
    g.name = name;
    g.nameKey = nameKey(name);
    g.tokenHash = tokenHash;
    g.gameHash = verdict.gameHash;
    describePlayed(g, verdict.played());
    g.claimedSince = std::move(claimedSince);
    g.budgets = std::move(budgets);
    g.recording = keptRecording(recording);
    g.waves = verdict.waves;
    g.seed = verdict.seed;
    g.submitted = utcTimestamp(now);
    // Cut from the timestamp, its first ten characters being YYYY-MM-DD, so day and time cannot
    // disagree.
    g.day = g.submitted.substr(0, 10);
    const AddResult added = store.addGame(g);
    if (added.kind == AddResult::Kind::NameTaken) {
        entry.status = 403;
        entry.reason = "the name " + name + " belongs to another player";
        return entry;
    }
    if (added.kind == AddResult::Kind::OverBudget) {
        entry.status = 429;
        entry.reason = std::string(added.overBudget.starts_with("address ") ? "your address has" : "you have") +
                       " stored as many recordings today as the server keeps of one " +
                       (added.overBudget.starts_with("address ") ? "address" : "player") +
                       " in a day; try again after midnight UTC";
        // Seconds left in the UTC day, from 1 to 86400: one second before midnight gives 1, and
        // midnight itself gives a full day.
        entry.retryAfter = static_cast<int>(86400 - now % 86400);
        return entry;
    }
    if (added.kind == AddResult::Kind::ContinuesAnother || added.kind == AddResult::Kind::BeginsAnother) {
        entry.status = 409;
        entry.reason = std::string(added.kind == AddResult::Kind::ContinuesAnother ? "this game continues game "
                                                                                      : "this game begins as game ") +
                       std::to_string(added.game.id) + ", " + added.game.name + "'s: it is theirs";
        return entry;
    }
    // Every refusal has returned by now. The id and JSON below come from the row the store hands
    // back, which need not be the game just sent.
    entry.status = added.kind == AddResult::Kind::Added ? 201 : 200;
    entry.id = added.game.id;
    entry.json = gameJson(added.game);
    // Takes off the closing brace of gameJson so that place and url join the same object; this
    // relies on that text ending in the brace.
    entry.json.pop_back();
    entry.json += ",\"place\":" + std::to_string(added.place) + ",\"url\":" +
                  jsonString("/games/" + std::to_string(added.game.id)) + "}";
    return entry;
}

}  // namespace server
