// The fields of the game record, listed once. Whatever reads the whole record
// walks these lists: the digest, the simulator's printout of the record, the
// invariant checker's report and the tests' own digests. So a field added to
// the record is seen by all of them, and one added to a record but not to its
// list fails to compile here (each list binds every member of its record by
// position, so the count must match).
//
// forEachField(record, visit) calls visit(field, value) for every member of
// the record in the order it is declared, `field` telling its name and its use
// and `value` being a const reference to the member itself. The order is the
// one the digest has always been taken in; a reader that prints in another
// order (the simulator's record lists plain values before tables) takes the
// list in passes, never in an order of its own.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>

#include "state/state.h"

// What a field is to the code that reads the whole record.
enum class FieldUse {
    played,   // moves as the game is played: digested, printed and checked
    drawing,  // what the picture is drawn from, not what is played (the
              // catalogue texts, the panels' places): digested, not printed
    derived,  // kept in step with other fields so that the rules run fast:
              // neither digested nor printed, since it follows from them
};

// A field's name and use; the use is part of the type, so that a reader can
// leave out a kind of field without compiling code for it.
template <FieldUse Use>
struct Field {
    const char* name;
    static constexpr FieldUse use = Use;
};

constexpr Field<FieldUse::played> played(const char* name) { return {name}; }
constexpr Field<FieldUse::drawing> drawing(const char* name) { return {name}; }
constexpr Field<FieldUse::derived> derived(const char* name) { return {name}; }

template <class Visit>
void forEachField(const Shot& shot, Visit&& visit) {
    const auto& [row, col, active] = shot;
    visit(played("row"), row);
    visit(played("col"), col);
    visit(played("active"), active);
}

template <class Visit>
void forEachField(const Tower& tower, Visit&& visit) {
    const auto& [row, col, power, name, kind, shots, flying, nextShot, reloadTicks, reloadCounter, alive, hp, symbol,
                 shotGlyph] = tower;
    visit(played("row"), row);
    visit(played("col"), col);
    visit(played("power"), power);
    visit(played("name"), name);
    visit(derived("kind"), kind);
    visit(played("shots"), shots);
    visit(derived("flying"), flying);
    visit(played("nextShot"), nextShot);
    visit(played("reloadTicks"), reloadTicks);
    visit(played("reloadCounter"), reloadCounter);
    visit(played("alive"), alive);
    visit(played("hp"), hp);
    visit(played("symbol"), symbol);
    visit(played("shotGlyph"), shotGlyph);
}

template <class Visit>
void forEachField(const Enemy& enemy, Visit&& visit) {
    const auto& [col, pace, progress, row, inWave, onField, frozen, hp, attack, glyph] = enemy;
    visit(played("col"), col);
    visit(played("pace"), pace);
    visit(played("progress"), progress);
    visit(played("row"), row);
    visit(played("inWave"), inWave);
    visit(played("onField"), onField);
    visit(played("frozen"), frozen);
    visit(played("hp"), hp);
    visit(played("attack"), attack);
    visit(played("glyph"), glyph);
}

template <class Visit>
void forEachField(const Panel& panel, Visit&& visit) {
    const auto& [left, top, height, width] = panel;
    visit(played("left"), left);
    visit(played("top"), top);
    visit(played("height"), height);
    visit(played("width"), width);
}

template <class Visit>
void forEachField(const GameState& state, Visit&& visit) {
    const auto& [unitSymbols, unitDescriptions, unitNames, waveStarted, quitRequested, selectedType, towerSlot,
                 towers, buildBar, messagePanel, statsPanel, cursorRow, cursorCol, effectGrid, lives, waveCountdown,
                 gold, wave, wood, rosterSize, maxActive, delayMs, hpBonus, enemies] = state;
    visit(drawing("unitSymbols"), unitSymbols);
    visit(drawing("unitDescriptions"), unitDescriptions);
    visit(drawing("unitNames"), unitNames);
    visit(played("waveStarted"), waveStarted);
    visit(played("quitRequested"), quitRequested);
    visit(played("selectedType"), selectedType);
    visit(played("towerSlot"), towerSlot);
    visit(played("towers"), towers);
    visit(drawing("buildBar"), buildBar);
    visit(drawing("messagePanel"), messagePanel);
    visit(drawing("statsPanel"), statsPanel);
    visit(played("cursorRow"), cursorRow);
    visit(played("cursorCol"), cursorCol);
    visit(played("effectGrid"), effectGrid);
    visit(played("lives"), lives);
    visit(played("waveCountdown"), waveCountdown);
    visit(played("gold"), gold);
    visit(played("wave"), wave);
    visit(played("wood"), wood);
    visit(played("rosterSize"), rosterSize);
    visit(played("maxActive"), maxActive);
    visit(played("delayMs"), delayMs);
    visit(played("hpBonus"), hpBonus);
    visit(played("enemies"), enemies);
}

// The records that have a list of their own: a reader descends into them.
template <class T>
concept FieldRecord = requires(const T& record) { forEachField(record, [](auto, const auto&) {}); };

// A value that is one number, character or text (not a table or a record).
template <class T>
concept PlainValue = std::is_arithmetic_v<T> || std::is_same_v<T, std::string>;

namespace field_path_detail {

template <class T>
bool holds(const T& outer, const void* inner) {
    const auto* begin = reinterpret_cast<const char*>(&outer);
    const auto* at = static_cast<const char*>(inner);
    return std::less_equal<>{}(begin, at) && std::less<>{}(at, begin + sizeof outer);
}

template <class Target>
struct Finder {
    const Target* target;
    std::string* found;

    template <class T>
    void look(const std::string& path, const T& value) const {
        if (!found->empty() || !holds(value, target)) return;
        if constexpr (std::is_same_v<T, Target>) {
            if (&value == target) {
                *found = path;
                return;
            }
        }
        if constexpr (FieldRecord<T>) {
            forEachField(value, [&](auto field, const auto& member) {
                if (found->empty() && holds(member, target)) look(path + "." + field.name, member);
            });
        }
    }
    template <class Item, std::size_t N>
    void look(const std::string& path, const std::array<Item, N>& table) const {
        if (!found->empty() || !holds(table, target)) return;
        if constexpr (std::is_same_v<std::array<Item, N>, Target>) {
            if (&table == target) {
                *found = path;
                return;
            }
        }
        const std::size_t index = static_cast<std::size_t>(reinterpret_cast<const char*>(target) -
                                                           reinterpret_cast<const char*>(table.data())) /
                                  sizeof(Item);
        look(path + "[" + std::to_string(index) + "]", table[index]);
    }
};

}  // namespace field_path_detail

// The name of `target`, a field of `state` or an item of one of its tables,
// as the lists spell it, with the slots it lies in: "enemies[12].col",
// "effectGrid[5][20]", "towers[3]". Empty when `target` is not in `state`.
template <class Target>
std::string fieldPath(const GameState& state, const Target& target) {
    std::string found;
    const field_path_detail::Finder<Target> finder{&target, &found};
    forEachField(state, [&](auto field, const auto& member) {
        if (found.empty() && field_path_detail::holds(member, &target)) finder.look(field.name, member);
    });
    return found;
}
