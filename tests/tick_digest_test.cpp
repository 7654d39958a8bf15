// Whole ticks in states a new game rarely reaches: crowds of enemies and
// towers, blasts of every radius overlapping at the edges, hundreds of shots
// in flight, a late wave with a restless player. After every tick the picture
// and the record go into a 64-bit FNV-1a digest; the digests of every 20
// ticks must equal those the game has always produced, kept as lines of text
// in tests/golden/tick_digests.txt: faster code must play the very same game,
// and a difference names the ticks it lies in. tests/recordings/make_golden.sh
// makes the file again after a meant change (TENLANES_MAKE_GOLDEN=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "enemies/waves.h"
#include "platform/terminal.h"
#include "state/enemy_kinds.h"
#include "state/fields.h"
#include "test_support.h"

namespace {

struct Digest {
    std::uint64_t value = 14695981039346656037ull;
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
    void number(std::int64_t n) { bytes(&n, sizeof n); }
    void real(float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        number(bits);
    }
    void text(const std::string& s) {
        number(static_cast<std::int64_t>(s.size()));
        bytes(s.data(), s.size());
    }
};

// The record's played fields as this file has always taken them, from the
// list of fields in passes: whole numbers (flags and characters among them),
// then floats, then texts, then the shots. A tower's shots count only while
// they fly, except in the final digest. The tables of the record itself are
// taken by addTick, in the order the golden file was made with.
struct TickFields {
    enum Pass { numbers, reals, texts, shots };
    Digest& d;
    Pass pass;
    bool everyShot;

    template <FieldUse Use, class T>
    void operator()(Field<Use>, const T& value) const {
        if constexpr (Use == FieldUse::played) add(value);
    }
    void add(int n) const { number(n); }
    void add(Flag n) const { number(n); }
    void add(char n) const { number(n); }
    void add(float f) const {
        if (pass == reals) d.real(f);
    }
    void add(const std::string& s) const {
        if (pass == texts) d.text(s);
    }
    void add(const std::array<Shot, kShotsPerTower>& all) const {
        if (pass != shots) return;
        for (int i = 0; i < kShotsPerTower; ++i) {
            if (!all[i].active && !everyShot) continue;
            d.number(i);
            forEachField(all[i], TickFields{d, numbers, everyShot});
        }
    }
    void add(const std::array<Tower, kTowerSlots>&) const {}
    void add(const std::array<Enemy, kEnemySlots>&) const {}
    void add(const EffectGrid&) const {}

    void number(std::int64_t n) const {
        if (pass == numbers) d.number(n);
    }
};

template <class Record>
void addFields(Digest& d, const Record& record, bool everyShot) {
    for (TickFields::Pass pass : {TickFields::numbers, TickFields::reals, TickFields::texts, TickFields::shots})
        forEachField(record, TickFields{d, pass, everyShot});
}

// The picture and every played field of the record.
void addTick(Digest& d, bool everyShot) {
    for (int r = 0; r < platform::kScreenRows; ++r) {
        d.text(platform::headless::rowText(r));
        d.text(platform::headless::rowAttributes(r));
    }
    addFields(d, game, everyShot);
    for (const Enemy& e : game.enemies) addFields(d, e, everyShot);
    for (const Tower& t : game.towers) addFields(d, t, everyShot);
    for (const auto& row : game.effectGrid)
        for (int code : row) d.number(code);
}

int laneRow(std::mt19937& pick) { return 1 + 2 * static_cast<int>(pick() % 10); }

// Fighters of every kind at random lane cells, some of them sharing a cell
// (placement never allows that, but hand-made states may), ready at random.
void randomTowers(std::mt19937& pick, int count, int firstType) {
    for (int slot = 0; slot < count; ++slot) {
        const UnitType type = firstType + static_cast<int>(pick() % (kUnitTypes - firstType));
        // One draw after another, in an order of our choosing (the order in
        // which a call's arguments are worked out is the compiler's).
        const int col = 3 + static_cast<int>(pick() % 36);
        const int row = laneRow(pick);
        Tower& t = test::putTower(slot, type, row, col);
        t.reloadCounter = static_cast<int>(pick() % (t.reloadTicks + 1));
    }
}

// Every slot of the table filled: mostly on the field, some waiting, some
// empty; lanes crowded so that enemies share cells.
void randomEnemies(std::mt19937& pick, int hpRange) {
    game.rosterSize = kEnemySlots;
    game.maxActive = kEnemySlots;
    for (int slot = 0; slot < kEnemySlots; ++slot) {
        const int hp = 1 + static_cast<int>(pick() % hpRange);
        const int col = static_cast<int>(pick() % 40);
        const int row = laneRow(pick);
        Enemy& e = test::putEnemy(slot, row, col, hp);
        e.pace = static_cast<float>(1 + pick() % 10);
        e.progress = static_cast<float>(pick() % 100) / 10.0f;
        e.frozen = pick() % 5 == 0;
        e.attack = static_cast<int>(pick() % 13) - 2;
        e.glyph = kEnemyGlyphs[pick() % kEnemyKinds];
        const unsigned state = pick() % 10;
        if (state == 0) e.onField = 0;
        if (state == 1) e.inWave = e.onField = 0;
    }
}

// Blasts of radius 1..7 and flashes anywhere on the effect grid, row 20 and
// column 40 included.
void randomEffects(std::mt19937& pick, int count) {
    for (int n = 0; n < count; ++n)
        game.effectGrid[pick() % kEffectRows][pick() % kEffectCols] = 1 + static_cast<int>(pick() % 9);
}

// A player who presses a key of the table at one read in three.
void restlessPlayer(std::mt19937& pick, long reads) {
    const int codes[] = {0, 2, 4, 6, 6, 9, 10, 11, 13, 13, 13, 42};
    std::vector<platform::headless::KeyEvent> script;
    for (long read = 1; read <= reads; ++read)
        if (pick() % 3 == 0) script.push_back({read, codes[pick() % std::size(codes)]});
    platform::headless::setScript(script);
}

struct Scenario {
    const char* what;
    void (*setUp)();
    int ticks;
};

const Scenario kScenarios[] = {
    {"a full field under blasts of every radius",
     [] {
         test::startGame(3);
         std::mt19937 pick(3);
         resetAllTowerSlots();
         randomTowers(pick, kTowerSlots, kArrowTower);
         randomEnemies(pick, 20000);
         randomEffects(pick, 300);
         game.lives = 1 << 20;
         game.waveCountdown = -1;
     },
     60},
    {"shots in flight in every lane, enemies beyond the roster on the field",
     [] {
         test::startGame(4);
         std::mt19937 pick(4);
         resetAllTowerSlots();
         randomTowers(pick, 120, kArrowTower);
         for (int slot = 0; slot < 120; ++slot) {
             Tower& t = game.towers[slot];
             for (int i = 0; i < kShotsPerTower; i += 1 + static_cast<int>(pick() % 3))
                 test::putShot(t, i, t.row, t.col + 1 + static_cast<int>(pick() % (40 - t.col)));
             t.nextShot = static_cast<int>(pick() % kShotsPerTower);
         }
         randomEnemies(pick, 60);
         game.rosterSize = 600;  // slots above it are found by shots and blasts, never moved or drawn
         game.lives = 1 << 20;
         game.waveCountdown = 20;
     },
     120},
    {"wave 30 with a restless player and producers",
     [] {
         test::startGame(5);
         std::mt19937 pick(5);
         restlessPlayer(pick, 20000);
         randomTowers(pick, 25, kWoodField);
         game.wave = 30;
         game.rosterSize = 40 + 20 * 29;
         game.maxActive = 20 + 5 * 29;
         game.hpBonus = 2 * 29;
         game.gold = game.wood = 5000;
         buildRoster();
         game.waveCountdown = 5;
     },
     2000},
};

constexpr int kTicksPerLine = 20;

std::string hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The scenario played: a line with the digest of every kTicksPerLine ticks,
// then one of the record after the last tick with every shot in it.
std::vector<std::string> play(const Scenario& s) {
    std::vector<std::string> lines;
    Digest d;
    for (int n = 1; n <= s.ticks; ++n) {
        test::tick();
        addTick(d, false);
        if (n % kTicksPerLine == 0 || n == s.ticks) {
            const int from = (n - 1) / kTicksPerLine * kTicksPerLine + 1;
            lines.push_back(std::string(s.what) + ": ticks " + std::to_string(from) + " to " + std::to_string(n) +
                            ": " + hex(d.value));
            d = Digest{};
        }
    }
    Digest last;
    addTick(last, true);
    lines.push_back(std::string(s.what) + ": after the last, every shot: " + hex(last.value));
    return lines;
}

const std::string kGoldenPath = std::string(TENLANES_GOLDEN_DIR) + "/tick_digests.txt";

TEST(TickDigest, CrowdedAndLateStatesPlayAsTheyAlwaysHave) {
    std::vector<std::string> lines;
    for (const Scenario& s : kScenarios) {
        s.setUp();
        for (std::string& line : play(s)) lines.push_back(std::move(line));
    }
    if (std::getenv("TENLANES_MAKE_GOLDEN") != nullptr) {
        std::ofstream out(kGoldenPath);
        for (const std::string& line : lines) out << line << '\n';
        ASSERT_TRUE(out.flush()) << "cannot write " << kGoldenPath;
        return;
    }
    std::ifstream in(kGoldenPath);
    ASSERT_TRUE(in) << "cannot read " << kGoldenPath;
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);) expected.push_back(line);
    // The first line that differs says where the game went another way.
    const auto [mine, theirs] = std::mismatch(lines.begin(), lines.end(), expected.begin(), expected.end());
    if (mine != lines.end() || theirs != expected.end())
        ADD_FAILURE() << "line " << (mine - lines.begin()) + 1 << " of " << kGoldenPath << "\n  expected: "
                      << (theirs != expected.end() ? *theirs : "(the end)")
                      << "\n  this game: " << (mine != lines.end() ? *mine : "(the end)");
}

}  // namespace
