#include "server/game_entry.h"

#include <cstdio>

#include "server/game_story.h"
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

GameEntry enterGame(Store& store, const std::string& name, const std::string& tokenHash,
                    const std::string& recording, const Verdict& verdict, std::time_t now) {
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
    g.recording = recording;
    g.waves = verdict.waves;
    g.seed = verdict.seed;
    g.submitted = utcTimestamp(now);
    g.day = g.submitted.substr(0, 10);
    const AddResult added = store.addGame(g);
    if (added.kind == AddResult::Kind::NameTaken) {
        entry.status = 403;
        entry.reason = "the name " + name + " belongs to another player";
        return entry;
    }
    // Kept beside the game, so that its page is drawn without a replay.
    store.keepStory(added.game.id, storyLine(verdict.story));
    entry.status = added.kind == AddResult::Kind::Added ? 201 : 200;
    entry.id = added.game.id;
    entry.json = gameJson(added.game);
    entry.json.pop_back();
    entry.json += ",\"place\":" + std::to_string(added.place) + ",\"url\":" +
                  jsonString("/games/" + std::to_string(added.game.id)) + "}";
    return entry;
}

}  // namespace server
