#include "state/invariants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string_view>

#include "protocol/hex.h"
#include "state/enemy_kinds.h"
#include "state/fields.h"

namespace {

// The checker's own arithmetic is wide, so that a record that has gone wrong
// cannot make the check itself overflow.
using Wide = long long;
constexpr Wide kIntMin = std::numeric_limits<int>::min();
constexpr Wide kIntMax = std::numeric_limits<int>::max();

// The battlefield as the rules use it: lanes on the odd rows 1..19, units on
// columns 3..38 of a lane, enemies on columns 0..39, the gate at column 39.
constexpr int kFirstLane = 1, kLastLane = 19;
constexpr int kFirstBuildCol = 3, kLastBuildCol = 38;
constexpr int kGateCol = 39;
constexpr int kCursorRows = 21, kCursorCols = 40;

constexpr int kStartingLives = 30;
constexpr int kCountdown = 300;
constexpr int kSlowest = 5000, kSpeedStep = 5;

// Effect codes that can arise: 1..5 explosions, 8 the freeze flash, 9 the impact flash.
bool isEffectCode(int code) { return (code >= 0 && code <= 5) || code == 8 || code == 9; }

bool isLaneRow(Wide row) { return row >= kFirstLane && row <= kLastLane && row % 2 == 1; }

std::string range(Wide lo, Wide hi) {
    return lo == hi ? std::to_string(lo) : std::to_string(lo) + ".." + std::to_string(hi);
}

// Enough digits to tell two floats apart.
std::string floatText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Text from the record as a report shows it: a damaged record may hold any
// byte, and the report goes to a terminal.
std::string shown(std::string_view text) {
    std::string out;
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte <= 0x7e && byte != '\\') {
            out += ch;
        } else {
            out += "\\x";
            protocol::appendHexByte(out, byte);
        }
    }
    return out;
}

// Quotes around a text, added to it rather than with a literal in front:
// GCC 12 at -O2 and above warns falsely (-Wrestrict) about "x" + a string.
std::string quoted(std::string text, char mark) {
    text.insert(text.begin(), mark);
    text += mark;
    return text;
}

std::string charText(char ch) {
    if (ch == '\0') return "NUL";
    return quoted(shown(std::string_view(&ch, 1)), '\'');
}

// What a report line says a field holds.
std::string valueText(int value) { return std::to_string(value); }
std::string valueText(Flag value) { return std::to_string(value); }
std::string valueText(char value) { return charText(value); }
std::string valueText(float value) { return floatText(value); }
std::string valueText(const std::string& value) { return quoted(shown(value), '"'); }

// The broken invariants of one record, each a line "name is value, not
// expected" about one of its fields: the field's name comes from the list of
// fields, and it is looked up only when the field is out of range, so that a
// sound record costs no text.
class Report {
public:
    Report(const GameState& state, std::size_t limit) : state_(state), limit_(limit) {}
    bool full() const { return found_.size() >= limit_; }
    void add(const std::string& what, const std::string& value, const std::string& expected) {
        if (!full()) found_.push_back(what + " is " + value + ", not " + expected);
    }
    template <typename T>
    void add(const T& field, const std::string& expected) {
        if (!full()) add(fieldPath(state_, field), valueText(field), expected);
    }
    template <typename T>
    void within(const T& field, Wide lo, Wide hi) {
        if (Wide{field} < lo || Wide{field} > hi) add(field, range(lo, hi));
    }
    void flag(const Flag& field) { within(field, 0, 1); }
    std::vector<std::string> take() { return std::move(found_); }

private:
    const GameState& state_;
    std::size_t limit_;
    std::vector<std::string> found_;
};

// What the rules tie to the wave number, the ranges of the player's controls
// and the counters.
void checkCounters(const GameState& g, Report& r) {
    r.flag(g.waveStarted);
    r.flag(g.quitRequested);
    r.within(g.selectedType, 0, kUnitTypes - 1);
    r.within(g.towerSlot, 0, kTowerSlots - 1);
    r.within(g.cursorRow, 0, kCursorRows - 1);
    r.within(g.cursorCol, 0, kCursorCols - 1);
    r.within(g.delayMs, 0, kSlowest);
    // It starts at 70 or 50 and moves in steps of 5.
    if (g.delayMs % kSpeedStep != 0) r.add(g.delayMs, "a multiple of 5");
    // Lives are at least 1 after the defeat check; the breaches of one tick
    // take at most one life per roster slot.
    r.within(g.lives, 1 - kEnemySlots, kStartingLives);
    r.within(g.gold, 0, kIntMax);
    r.within(g.wood, 0, kIntMax);
    r.within(g.waveCountdown, -1, kCountdown);
    if (g.waveStarted == 1 && g.waveCountdown != -1) r.add(g.waveCountdown, "-1 while waveStarted is 1");

    r.within(g.wave, 1, kIntMax);
    if (g.wave < 1) return;
    const Wide passed = Wide{g.wave} - 1;  // waves cleared in this game
    const Wide roster = std::min<Wide>(40 + 20 * passed, kEnemySlots);
    r.within(g.rosterSize, roster, roster);
    r.within(g.maxActive, 20 + 5 * passed, 20 + 5 * passed);
    r.within(g.hpBonus, 2 * passed, 2 * passed);
}

// The values an enemy of kind `kind` is built with in the current wave.
struct KindRanges {
    Wide attackLo, attackHi;
    Wide hpLo, hpHi;
    Wide paceLo, paceHi;
};

KindRanges rangesOf(EnemyKind kind, const GameState& g) {
    const Wide weaken = g.wave / 3;
    KindRanges k;
    k.attackLo = 4 - weaken;
    k.attackHi = kind + 4 - weaken;
    k.hpLo = Wide{g.hpBonus} - weaken + 3;
    k.hpHi = 2 * kind + 4 + k.hpLo;
    Wide paceLo = 3 - weaken, paceHi = 10 - weaken;
    if (kind == kWalkerKind) {
        k.attackLo = k.attackHi = 1;
        paceLo = -weaken;
        paceHi = 9 - weaken;
    }
    // A pace below 1 is raised to 1.
    k.paceLo = std::max<Wide>(paceLo, 1);
    k.paceHi = std::max<Wide>(paceHi, 1);
    return k;
}

void checkEnemy(const GameState& g, int i, bool countdown, Report& r) {
    const Enemy& e = g.enemies[i];
    if (!isLaneRow(e.row)) r.add(e.row, "an odd row 1..19");
    r.within(e.col, 0, kGateCol);

    // The kind decides the ranges of an enemy's values.
    const EnemyKind kind = enemyKindOf(e.glyph);
    if (kind == kNoEnemyKind) {
        r.add(e.glyph, "one of \"" + std::string(kEnemyGlyphs) + "\"");
        return;
    }
    const KindRanges k = rangesOf(kind, g);
    r.within(e.attack, k.attackLo, k.attackHi);
    // Hit points only ever fall after the roster is built.
    r.within(e.hp, e.onField ? kIntMin : k.hpLo, k.hpHi);
    if (!(e.pace >= static_cast<float>(k.paceLo) && e.pace <= static_cast<float>(k.paceHi) &&
          e.pace == std::floor(e.pace)))
        r.add(e.pace, "a whole number " + range(k.paceLo, k.paceHi));
    // Progress grows by at most 1 while below the pace, and goes back to 0 at a step.
    if (!(e.progress >= 0.0f && e.progress <= e.pace + 1.0f)) r.add(e.progress, "0..pace + 1");

    if (e.onField) {
        if (countdown) r.add(e.onField, "0 during the countdown");
        return;
    }
    // Waiting in the roster: as the roster left it.
    r.within(e.col, kGateCol, kGateCol);
    r.within(e.frozen, 0, 0);
    if (e.progress != 0.0f) r.add(e.progress, "0 while waiting");
}

void checkEnemies(const GameState& g, Report& r) {
    const int roster = std::clamp(g.rosterSize, 0, kEnemySlots);
    const bool countdown = g.waveCountdown >= 0;
    int onField = 0;
    for (int i = 0; i < kEnemySlots && !r.full(); ++i) {
        const Enemy& e = g.enemies[i];
        r.flag(e.inWave);
        r.flag(e.onField);
        r.flag(e.frozen);
        if (e.onField && !e.inWave) r.add(e.onField, "0 while inWave is 0");
        if (i >= roster) {
            // A defeat empties all 1000 slots, and the roster only grows in a game.
            if (e.inWave) r.add(e.inWave, "0 beyond the roster of " + std::to_string(roster));
            continue;
        }
        // During the countdown the whole roster waits.
        if (countdown && !e.inWave) r.add(e.inWave, "1 during the countdown");
        if (!e.inWave) continue;
        if (e.onField) ++onField;
        checkEnemy(g, i, countdown, r);
    }
    if (onField > g.maxActive)
        r.add("enemies on the field", std::to_string(onField), "0..maxActive (" + std::to_string(g.maxActive) + ")");
}

// One pass over a tower's shot slots, made after every tick for all 40000
// of them: which shots are in flight, a word at a time as the tower's set of
// shots in flight holds them, and whether every slot would be sound for a
// standing tower that fires. The slots are looked at one by one only where
// this finds something wrong.
struct ShotsAtALook {
    decltype(FlyingShots::words) active{};
    bool anyActive = false;
    // Every shot carries its tower's row; one in flight lies between the
    // tower and the gate.
    bool allSoundIfFiring = true;
};

ShotsAtALook lookAtShots(const Tower& t) {
    ShotsAtALook look;
    unsigned anyActive = 0, allSound = 1;
    for (std::size_t w = 0; w < look.active.size(); ++w) {
        const int first = static_cast<int>(w) * 64;
        const int last = std::min(first + 64, kShotsPerTower);
        std::uint64_t active = 0;
        for (int s = first; s < last; ++s) {
            const Shot& shot = t.shots[s];
            active |= std::uint64_t{shot.active != 0} << (s - first);
            allSound &= shot.row == t.row &&
                        (shot.active == 0 || (shot.active == 1 && shot.col > t.col && shot.col <= kGateCol));
        }
        look.active[w] = active;
        anyActive |= active != 0;
    }
    look.anyActive = anyActive != 0;
    look.allSoundIfFiring = allSound != 0;
    return look;
}

void checkStandingTower(const GameState& g, int i, const ShotsAtALook& look, Report& r) {
    const Tower& t = g.towers[i];
    if (!isLaneRow(t.row)) r.add(t.row, "an odd row 1..19");
    r.within(t.col, kFirstBuildCol, kLastBuildCol);
    // A tower at 0 hit points or below falls at once or at the death check.
    r.within(t.hp, 1, kIntMax);

    const UnitType type = unitTypeNamed(t.name);
    if (type == kNoUnitType) {
        r.add(t.name, "the name of a unit");
        return;
    }
    if (t.kind != type) r.add(t.kind, std::to_string(type) + ", the kind its name names");
    const UnitStats& stats = kUnitStats[type];
    if (t.symbol != stats.symbol) r.add(t.symbol, charText(stats.symbol));
    if (t.shotGlyph != stats.shotGlyph) r.add(t.shotGlyph, charText(stats.shotGlyph));
    r.within(t.power, stats.power, stats.power);
    r.within(t.reloadTicks, stats.reloadTicks, stats.reloadTicks);
    r.within(t.reloadCounter, 0, t.reloadTicks);

    // Producers never fire, and a slot taken again starts with no shot in
    // flight.
    const bool producer = isProducer(type);
    if (look.allSoundIfFiring && !(producer && look.anyActive)) return;
    for (int s = 0; s < kShotsPerTower && !r.full(); ++s) {
        const Shot& shot = t.shots[s];
        if (shot.row != t.row) r.add(shot.row, "the tower's row " + std::to_string(t.row));
        if (!shot.active) continue;
        if (producer) r.add(shot.active, "0 for a producer");
        r.within(shot.col, Wide{t.col} + 1, kGateCol);
    }
}

void checkTowers(const GameState& g, Report& r) {
    // The slot standing on each cell, to find two towers on one cell.
    int standingAt[kEffectRows][kEffectCols];
    for (auto& row : standingAt) std::fill(std::begin(row), std::end(row), -1);
    for (int i = 0; i < kTowerSlots && !r.full(); ++i) {
        const Tower& t = g.towers[i];
        r.flag(t.alive);
        r.within(t.nextShot, 0, kShotsPerTower - 1);
        const ShotsAtALook look = lookAtShots(t);
        // The set of shots in flight holds exactly the shots flagged active,
        // of fallen towers too; looked at shot by shot only when a word
        // differs.
        for (std::size_t w = 0; w < t.flying.words.size() && !r.full(); ++w) {
            if (look.active[w] == t.flying.words[w]) continue;
            const int first = static_cast<int>(w) * 64;
            for (int s = first; s < std::min(first + 64, kShotsPerTower); ++s)
                if (((t.flying.words[w] >> (s - first)) & 1) != (t.shots[s].active != 0))
                    r.add(t.shots[s].active, "the same as the tower's set of shots in flight");
        }
        if (t.alive) {
            checkStandingTower(g, i, look, r);
            if (t.row >= 0 && t.row < kEffectRows && t.col >= 0 && t.col < kEffectCols) {
                int& other = standingAt[t.row][t.col];
                if (other >= 0)
                    r.add(t.col, "a cell without another standing tower (" + fieldPath(g, g.towers[other]) + ")");
                other = i;
            }
            continue;
        }
        // The shots a fallen tower left in flight stay where they were.
        if (!look.anyActive) continue;
        for (int s = 0; s < kShotsPerTower && !r.full(); ++s) {
            const Shot& shot = t.shots[s];
            r.flag(shot.active);
            if (!shot.active) continue;
            if (!isLaneRow(shot.row)) r.add(shot.row, "an odd row 1..19");
            r.within(shot.col, kFirstBuildCol + 1, kGateCol);
        }
    }
}

void checkEffectGrid(const GameState& g, Report& r) {
    // Codes are written where a shot hits, and the countdown starts from an
    // emptied grid with no enemy on the field to hit.
    const bool countdown = g.waveCountdown >= 0;
    for (int row = 0; row < kEffectRows; ++row) {
        for (int col = 0; col < kEffectCols; ++col) {
            const int& code = g.effectGrid[row][col];
            if (code == 0) continue;
            if (!isEffectCode(code)) r.add(code, "0..5, 8 or 9");
            if (!isLaneRow(row) || col < kFirstBuildCol + 1 || col > kGateCol)
                r.add(code, "0 off the cells a shot can reach");
            if (countdown) r.add(code, "0 during the countdown");
        }
    }
}

}  // namespace

std::vector<std::string> invariantViolations(const GameState& state, std::size_t limit) {
    Report report(state, limit);
    checkCounters(state, report);
    checkEnemies(state, report);
    checkTowers(state, report);
    checkEffectGrid(state, report);
    return report.take();
}

std::string firstInvariantViolation(const GameState& state) {
    std::vector<std::string> found = invariantViolations(state, 1);
    return found.empty() ? std::string() : found.front();
}
