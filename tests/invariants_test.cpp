// The invariant checker: silent on a sound game, and for every kind of damage
// to the record it names the field, the slot and what was expected.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "state/invariants.h"
#include "test_support.h"

namespace {

// One way to damage a sound record: a label for the trace, the edit made to a copy, and how the
// report must begin. Matching only the beginning lets a case leave off a tail that depends on the
// unit or the run, as "enemies[7].attack is 99, not " does.
struct Corruption {
    const char* what;
    // A std::function and not a plain function pointer, because the running-wave cases capture
    // slot numbers found at run time.
    std::function<void(GameState&)> apply;
    std::string expected;  // the first violation starts with this
};

// Needs a record without violations to start from, or a case could pass or fail on damage it did
// not do; the first assertion stops the helper there. Each case then damages its own copy, so
// cases neither add up nor touch the caller's record.
void expectEachIsNamed(const GameState& sound, const std::vector<Corruption>& cases) {
    ASSERT_EQ(firstInvariantViolation(sound), "");
    static GameState broken;  // too large for the stack
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy is static and still holds the previous case's damage until this overwrites it
        // whole.
        broken = sound;
        c.apply(broken);
        const std::string found = firstInvariantViolation(broken);
        // With a start position of 0, rfind tests only the beginning: it gives 0 for a match and
        // npos otherwise. A checker that stays silent gives an empty string and fails here too.
        EXPECT_EQ(found.rfind(c.expected, 0), 0u) << found;
    }
}

// The cases rely on the state this start gives: a countdown of 300, a roster of 40, towers
// standing in slots 190, 195, 198 and 199, and slot 3 free. If the opening layout changes, the
// slots and numbers below must follow. Where a field has two rules, the value breaks just one: a
// delay of 72 is in range but no multiple of 5, while 5005 is a multiple of 5 but above 5000.
TEST(Invariants, CountdownBreakagesAreNamed) {
    test::startGame(3);
    expectEachIsNamed(game, {
        {"selection", [](GameState& g) { g.selectedType = 9; }, "selectedType is 9, not 0..8"},
        {"cursor", [](GameState& g) { g.cursorCol = 40; }, "cursorCol is 40, not 0..39"},
        {"speed step", [](GameState& g) { g.delayMs = 72; }, "delayMs is 72, not a multiple of 5"},
        {"speed", [](GameState& g) { g.delayMs = 5005; }, "delayMs is 5005, not 0..5000"},
        {"flag", [](GameState& g) { g.quitRequested = 2; }, "quitRequested is 2, not 0..1"},
        {"lives", [](GameState& g) { g.lives = 31; }, "lives is 31, not -999..30"},
        {"gold", [](GameState& g) { g.gold = -1; }, "gold is -1, not 0..2147483647"},
        {"countdown", [](GameState& g) { g.waveCountdown = 301; }, "waveCountdown is 301, not -1..300"},
        {"started flag", [](GameState& g) { g.waveStarted = 1; }, "waveCountdown is 300, not -1 while waveStarted"},
        {"roster", [](GameState& g) { g.rosterSize = 60; }, "rosterSize is 60, not 40"},
        {"cap", [](GameState& g) { g.maxActive = 25; }, "maxActive is 25, not 20"},
        {"bonus", [](GameState& g) { g.hpBonus = 2; }, "hpBonus is 2, not 0"},
        {"wave", [](GameState& g) { g.wave = 0; }, "wave is 0, not 1..2147483647"},
        {"released early", [](GameState& g) { g.enemies[3].onField = 1; },
         "enemies[3].onField is 1, not 0 during the countdown"},
        {"roster slot empty", [](GameState& g) { g.enemies[3].inWave = 0; },
         "enemies[3].inWave is 0, not 1 during the countdown"},
        {"beyond the roster", [](GameState& g) { g.enemies[500].inWave = 1; },
         "enemies[500].inWave is 1, not 0 beyond the roster of 40"},
        {"on the field, not in the wave", [](GameState& g) { g.enemies[500].onField = 1; },
         "enemies[500].onField is 1, not 0 while inWave is 0"},
        {"waiting away from the gate", [](GameState& g) { g.enemies[7].col = 30; }, "enemies[7].col is 30, not 39"},
        {"waiting with progress", [](GameState& g) { g.enemies[7].progress = 0.5f; },
         "enemies[7].progress is 0.5, not 0 while waiting"},
        {"waiting frozen", [](GameState& g) { g.enemies[7].frozen = 1; }, "enemies[7].frozen is 1, not 0"},
        {"lane", [](GameState& g) { g.enemies[7].row = 4; }, "enemies[7].row is 4, not an odd row 1..19"},
        {"glyph", [](GameState& g) { g.enemies[7].glyph = 'x'; }, "enemies[7].glyph is 'x', not one of"},
        {"glyph that would reach the terminal", [](GameState& g) { g.enemies[7].glyph = '\x1b'; },
         "enemies[7].glyph is '\\x1b', not one of"},
        {"attack", [](GameState& g) { g.enemies[7].attack = 99; }, "enemies[7].attack is 99, not "},
        {"hit points", [](GameState& g) { g.enemies[7].hp = 1000; }, "enemies[7].hp is 1000, not "},
        {"pace", [](GameState& g) { g.enemies[7].pace = 2.5f; }, "enemies[7].pace is 2.5, not a whole number "},
        {"effect during the countdown", [](GameState& g) { g.effectGrid[5][20] = 9; },
         "effectGrid[5][20] is 9, not 0 during the countdown"},
        {"tower off the lanes", [](GameState& g) { g.towers[199].col = 2; }, "towers[199].col is 2, not 3..38"},
        {"tower on a divider", [](GameState& g) { g.towers[199].row = 2; }, "towers[199].row is 2, not an odd row"},
        {"standing without hit points", [](GameState& g) { g.towers[195].hp = 0; },
         "towers[195].hp is 0, not 1..2147483647"},
        {"unknown unit", [](GameState& g) { g.towers[195].name = "Stone Wall"; },
         "towers[195].name is \"Stone Wall\", not the name of a unit"},
        {"power", [](GameState& g) { g.towers[195].power = 2; }, "towers[195].power is 2, not 1"},
        {"symbol", [](GameState& g) { g.towers[195].symbol = 'C'; }, "towers[195].symbol is 'C', not 'A'"},
        {"reload", [](GameState& g) { g.towers[195].reloadCounter = 9; }, "towers[195].reloadCounter is 9, not 0..8"},
        {"shot index", [](GameState& g) { g.towers[3].nextShot = 200; }, "towers[3].nextShot is 200, not 0..199"},
        {"shot row", [](GameState& g) { g.towers[195].shots[17].row = 5; },
         "towers[195].shots[17].row is 5, not the tower's row 9"},
        {"two on one cell",
         [](GameState& g) {
             // Changing the row is enough to make the two towers collide, as both already stand in
             // column 11.
             g.towers[199].row = g.towers[198].row;
             // The shots must move with their tower, since a shot's row has to equal its tower's;
             // left behind, they would break that rule as well.
             for (Shot& s : g.towers[199].shots) s.row = g.towers[198].row;
         },
         "towers[199].col is 11, not a cell without another standing tower (towers[198])"},
        {"free slot's shot off the field",
         [](GameState& g) {
             // Column 40 is one past the field. The lower bound of 4 comes from the leftmost tower
             // column, 3, plus one, and it holds for a free slot too.
             g.towers[3].shots[0] = Shot{5, 40, 0};
             // Goes through the setter so that the tower's set of shots in flight agrees with the
             // flag, leaving the column as the only damage. The next case writes the flag directly
             // to break that agreement.
             setShotActive(g.towers[3], 0, 1);
         },
         "towers[3].shots[0].col is 40, not 4..39"},
        {"a shot in flight the tower does not know of",
         [](GameState& g) { g.towers[190].shots[7].active = 1; },
         "towers[190].shots[7].active is 1, not the same as the tower's set of shots in flight"},
        {"free slot's flag", [](GameState& g) { g.towers[3].alive = 2; }, "towers[3].alive is 2, not 0..1"},
    });
}

TEST(Invariants, RunningWaveBreakagesAreNamed) {
    test::startGame(5);
    // Skips the wait, so that the ticks below go to the wave itself.
    game.waveCountdown = 0;
    // An enemy on the field and an Arrow Tower with a shot in flight.
    int enemy = -1, tower = -1, shot = -1;
    // Stops at the first shot seen, and the record stays as that tick left it. The bound of 200
    // turns a game that never fires into a failure instead of an endless loop.
    for (int t = 0; t < 200 && shot < 0; ++t) {
        test::tick();
        // Keeps the first enemy seen; later ticks do not replace it.
        for (int i = 0; i < game.rosterSize && enemy < 0; ++i)
            if (game.enemies[i].onField) enemy = i;
        // The break leaves only the loop over shots; the test of shot in the conditions then ends
        // this loop and the one over ticks.
        for (int i = 0; i < kTowerSlots && shot < 0; ++i)
            for (int s = 0; s < kShotsPerTower && game.towers[i].alive; ++s)
                if (game.towers[i].shots[s].active) {
                    tower = i;
                    shot = s;
                    break;
                }
    }
    // Either index still at -1 would reach outside the arrays below.
    ASSERT_TRUE(enemy >= 0 && shot >= 0) << "no enemy on the field and no shot in flight";
    const std::string e = "enemies[" + std::to_string(enemy) + "].";
    const std::string s = "towers[" + std::to_string(tower) + "].shots[" + std::to_string(shot) + "].";
    // A shot flies at least one column to the right of its tower, so for a tower in column 11 the
    // case expects "col is 11, not 12..39".
    const int col = game.towers[tower].col;
    expectEachIsNamed(game, {
        {"out of the gate", [=](GameState& g) { g.enemies[enemy].col = 40; }, e + "col is 40, not 0..39"},
        {"in the wave no more", [=](GameState& g) { g.enemies[enemy].inWave = 0; },
         e + "onField is 1, not 0 while inWave is 0"},
        {"progress", [=](GameState& g) { g.enemies[enemy].progress = 12.0f; }, e + "progress is 12, not 0..pace + 1"},
        {"too many on the field",
         [](GameState& g) {
             // Only enemies still in the wave are put on the field, because one outside it would
             // break a different rule. The expected text stops before the count, which depends on
             // the run.
             for (int i = 0; i < g.rosterSize; ++i)
                 if (g.enemies[i].inWave) g.enemies[i].onField = 1;
         },
         "enemies on the field is"},
        {"shot behind its tower", [=](GameState& g) { g.towers[tower].shots[shot].col = col; },
         s + "col is " + std::to_string(col) + ", not " + std::to_string(col + 1) + "..39"},
        {"producer firing",
         [=](GameState& g) {
             // Turns the tower into a consistent producer, with name, kind and the rest changed
             // together, so that the shot in flight is what remains wrong. Changing the kind alone
             // is reported as a mismatch with the name, as the next case shows.
             Tower& t = g.towers[tower];
             t.name = "Wood Field";
             t.kind = kWoodField;
             t.symbol = 'W';
             t.shotGlyph = '.';
             t.power = 7;
             t.reloadTicks = 60;
         },
         s + "active is 1, not 0 for a producer"},
        {"kind out of step with its name", [=](GameState& g) { g.towers[tower].kind = kCatapult; },
         "towers[" + std::to_string(tower) + "].kind is 7, not 2, the kind its name names"},
        {"effect code", [](GameState& g) { g.effectGrid[5][20] = 7; }, "effectGrid[5][20] is 7, not 0..5, 8 or 9"},
        {"effect on a wall", [](GameState& g) { g.effectGrid[2][20] = 9; },
         "effectGrid[2][20] is 9, not 0 off the cells a shot can reach"},
    });
}

TEST(Invariants, EveryViolationIsReportedUpToTheLimit) {
    test::startGame(3);
    game.selectedType = -1;
    game.cursorRow = 21;
    // Column 0 is within the field, but an enemy waiting during the countdown must stand at the
    // gate, column 39.
    game.enemies[2].col = 0;
    // Compares the whole list, so each damage must give exactly one message, in this order, and a
    // limit above the number found adds nothing.
    EXPECT_EQ(invariantViolations(game, 10),
              (std::vector<std::string>{"selectedType is -1, not 0..8", "cursorRow is 21, not 0..20",
                                        "enemies[2].col is 0, not 39"}));
    // Three rules are broken, so a limit of 2 has to cut the list short.
    EXPECT_EQ(invariantViolations(game, 2).size(), 2u);
}

}  // namespace
