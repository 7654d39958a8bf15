#include "sim/state_json.h"

#include <string_view>

#include "state/digest.h"
#include "state/state.h"
#include "sim/json_text.h"

namespace sim {
namespace {

// Members are written as `"name":value`, separated by `separator`.
class ObjectWriter {
public:
    explicit ObjectWriter(std::string& out, std::string_view separator = ",")
        : out_(out), separator_(separator) {}
    void key(std::string_view name) {
        if (!first_) out_ += separator_;
        first_ = false;
        out_ += '"';
        out_ += name;
        out_ += "\":";
    }
    void number(std::string_view name, std::int64_t value) {
        key(name);
        appendJsonInt(out_, value);
    }
    void character(std::string_view name, char value) {
        key(name);
        appendJsonChar(out_, value);
    }

private:
    std::string& out_;
    std::string_view separator_;
    bool first_ = true;
};

void appendTower(std::string& out, const Tower& tower) {
    out += '{';
    ObjectWriter w(out);
    w.number("row", tower.row);
    w.number("col", tower.col);
    w.number("power", tower.power);
    w.key("name");
    appendJsonString(out, tower.name);
    w.number("nextShot", tower.nextShot);
    w.number("reloadTicks", tower.reloadTicks);
    w.number("reloadCounter", tower.reloadCounter);
    w.number("alive", tower.alive);
    w.number("hp", tower.hp);
    w.character("symbol", tower.symbol);
    w.character("shotGlyph", tower.shotGlyph);
    w.key("shots");
    out += '[';
    bool first = true;
    for (int i = 0; i < kShotsPerTower; ++i) {
        const Shot& shot = tower.shots[i];
        if (!shot.active) continue;
        if (!first) out += ',';
        first = false;
        out += '[';
        appendJsonInt(out, i);
        out += ',';
        appendJsonInt(out, shot.row);
        out += ',';
        appendJsonInt(out, shot.col);
        out += ']';
    }
    out += "]}";
}

void appendEnemy(std::string& out, const Enemy& enemy) {
    out += '{';
    ObjectWriter w(out);
    w.number("col", enemy.col);
    w.key("pace");
    appendJsonFloat(out, enemy.pace);
    w.key("progress");
    appendJsonFloat(out, enemy.progress);
    w.number("row", enemy.row);
    w.number("inWave", enemy.inWave);
    w.number("onField", enemy.onField);
    w.number("frozen", enemy.frozen);
    w.number("hp", enemy.hp);
    w.number("attack", enemy.attack);
    w.character("glyph", enemy.glyph);
    out += '}';
}

// A JSON array with one item per line.
template <typename Table, typename AppendItem>
void appendTable(std::string& out, const Table& table, AppendItem appendItem) {
    out += "[\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
        appendItem(out, table[i]);
        out += i + 1 < table.size() ? ",\n" : "\n";
    }
    out += ']';
}

}  // namespace

std::string stateJson(std::int64_t ticks, long reads) {
    std::string out;
    out.reserve(256 * 1024);
    out += "{\n";
    ObjectWriter top(out, ",\n");  // one top-level member per line
    top.number("tick", ticks);
    top.number("reads", reads);
    top.key("digest");
    appendJsonString(out, digestText(gameDigest()));
    top.number("waveStarted", game.waveStarted);
    top.number("quitRequested", game.quitRequested);
    top.number("selectedType", game.selectedType);
    top.number("towerSlot", game.towerSlot);
    top.number("cursorRow", game.cursorRow);
    top.number("cursorCol", game.cursorCol);
    top.number("lives", game.lives);
    top.number("waveCountdown", game.waveCountdown);
    top.number("gold", game.gold);
    top.number("wave", game.wave);
    top.number("wood", game.wood);
    top.number("rosterSize", game.rosterSize);
    top.number("maxActive", game.maxActive);
    top.number("delayMs", game.delayMs);
    top.number("hpBonus", game.hpBonus);
    top.key("towers");
    appendTable(out, game.towers, appendTower);
    top.key("enemies");
    appendTable(out, game.enemies, appendEnemy);

    top.key("effectGrid");
    out += '[';
    bool first = true;
    for (int r = 0; r < kEffectRows; ++r) {
        for (int c = 0; c < kEffectCols; ++c) {
            int code = game.effectGrid[r][c];
            if (code == 0) continue;
            if (!first) out += ',';
            first = false;
            out += '[';
            appendJsonInt(out, r);
            out += ',';
            appendJsonInt(out, c);
            out += ',';
            appendJsonInt(out, code);
            out += ']';
        }
    }
    out += "]\n}\n";
    return out;
}

}  // namespace sim
