#include "state/digest.h"

#include <cstring>
#include <string_view>

#include "state/state.h"

namespace {

class Fnv1a {
public:
    void byte(std::uint8_t b) {
        hash_ ^= b;
        hash_ *= 0x100000001b3ull;
    }
    void word(std::uint32_t w) {
        for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    void number(int v) { word(static_cast<std::uint32_t>(v)); }
    // The float's bits (std::bit_cast, which Emscripten's C++ library lacks).
    void real(float v) {
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof bits);
        word(bits);
    }
    void character(char c) { byte(static_cast<std::uint8_t>(c)); }
    void text(std::string_view s) {
        word(static_cast<std::uint32_t>(s.size()));
        for (char c : s) character(c);
    }
    void panel(const Panel& p) {
        number(p.left);
        number(p.top);
        number(p.height);
        number(p.width);
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::uint64_t gameDigest() {
    Fnv1a d;
    for (const auto& s : game.unitSymbols) d.text(s);
    for (const auto& s : game.unitDescriptions) d.text(s);
    for (const auto& s : game.unitNames) d.text(s);
    d.byte(game.waveStarted);
    d.byte(game.quitRequested);
    d.number(game.selectedType);
    d.number(game.towerSlot);
    for (const Tower& t : game.towers) {
        d.number(t.row);
        d.number(t.col);
        d.number(t.power);
        d.text(t.name);
        for (const Shot& s : t.shots) {
            d.number(s.row);
            d.number(s.col);
            d.byte(s.active);
        }
        d.number(t.nextShot);
        d.number(t.reloadTicks);
        d.number(t.reloadCounter);
        d.byte(t.alive);
        d.number(t.hp);
        d.character(t.symbol);
        d.character(t.shotGlyph);
    }
    for (const Panel& p : game.buildBar) d.panel(p);
    d.panel(game.messagePanel);
    d.panel(game.statsPanel);
    d.number(game.cursorRow);
    d.number(game.cursorCol);
    for (const auto& row : game.effectGrid)
        for (int code : row) d.number(code);
    d.number(game.lives);
    d.number(game.waveCountdown);
    d.number(game.gold);
    d.number(game.wave);
    d.number(game.wood);
    d.number(game.rosterSize);
    d.number(game.maxActive);
    d.number(game.delayMs);
    d.number(game.hpBonus);
    for (const Enemy& e : game.enemies) {
        d.number(e.col);
        d.real(e.pace);
        d.real(e.progress);
        d.number(e.row);
        d.byte(e.inWave);
        d.byte(e.onField);
        d.byte(e.frozen);
        d.number(e.hp);
        d.number(e.attack);
        d.character(e.glyph);
    }
    return d.value();
}

std::string digestText(std::uint64_t digest) {
    static const char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, digest >>= 4) out[i] = kHex[digest & 0xf];
    return out;
}
