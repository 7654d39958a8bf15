// Runs the real tenlanes-sim and checks what it prints.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_value.h"
#include "sim_process.h"

namespace {

using simtest::JsonValue;
using simtest::readFile;
using simtest::runSim;
using simtest::SimResult;
using simtest::TempFile;

// --frames output split into frames, and the state that follows them.
struct Printout {
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> screens;  // 50 lines each
    std::string rest;
};

Printout splitPrintout(const std::string& out) {
    Printout p;
    std::size_t pos = 0;
    auto line = [&] {
        std::size_t end = out.find('\n', pos);
        std::string text = out.substr(pos, end - pos);
        pos = end == std::string::npos ? out.size() : end + 1;
        return text;
    };
    while (out.compare(pos, 6, "frame ") == 0) {
        p.headers.push_back(line());
        std::vector<std::string> screen;
        for (int i = 0; i < 50; ++i) screen.push_back(line());
        p.screens.push_back(screen);
    }
    p.rest = out.substr(pos);
    return p;
}

JsonValue stateOf(const SimResult& run) { return simtest::parseJson(splitPrintout(run.out).rest); }

TEST(SimRun, FirstFrameOfANewGame) {
    SimResult run = runSim({"--ticks", "1", "--frames"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, readFile(SIM_FIXTURES "/new_game_first_frame.txt"));
}

TEST(SimRun, StateOfANewGame) {
    SimResult run = runSim({"--ticks", "0", "--state", "--seed", "12345"});
    ASSERT_EQ(run.status, 0);
    JsonValue s = simtest::parseJson(run.out);
    const std::vector<std::string> keys = {
        "tick", "reads", "digest", "waveStarted", "quitRequested", "selectedType", "towerSlot", "cursorRow",
        "cursorCol", "lives", "waveCountdown", "gold", "wave", "wood", "rosterSize", "maxActive",
        "delayMs", "hpBonus", "towers", "enemies", "effectGrid"};
    EXPECT_EQ(s.keys, keys);
    const std::pair<const char*, long long> scalars[] = {
        {"tick", 0},   {"reads", 0},         {"waveStarted", 0}, {"quitRequested", 0},
        {"selectedType", 0}, {"towerSlot", 190}, {"cursorRow", 2}, {"cursorCol", 2},
        {"lives", 30}, {"waveCountdown", 300}, {"gold", 700},   {"wave", 1},
        {"wood", 700}, {"rosterSize", 40},   {"maxActive", 20},  {"delayMs", 70},
        {"hpBonus", 0}};
    for (const auto& [key, value] : scalars) EXPECT_EQ(s[key].integer(), value) << key;

    const std::vector<std::string> towerKeys = {"row", "col", "power", "name", "nextShot", "reloadTicks",
                                                "reloadCounter", "alive", "hp", "symbol", "shotGlyph", "shots"};
    ASSERT_EQ(s["towers"].items.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE("tower " + std::to_string(i));
        const JsonValue& t = s["towers"][i];
        EXPECT_EQ(t.keys, towerKeys);
        EXPECT_TRUE(t["shots"].items.empty());
        if (i < 190) {
            EXPECT_EQ(t["alive"].integer(), 0);
            EXPECT_EQ(t["power"].integer(), 1);
            EXPECT_EQ(t["reloadTicks"].integer(), 3);
            EXPECT_EQ(t["name"].text, "");
            EXPECT_EQ(t["symbol"].text, "");
            continue;
        }
        EXPECT_EQ(t["row"].integer(), 1 + 2 * (199 - i));
        EXPECT_EQ(t["col"].integer(), 11);
        EXPECT_EQ(t["name"].text, "Arrow Tower");
        EXPECT_EQ(t["alive"].integer(), 1);
        EXPECT_EQ(t["hp"].integer(), 20);
        EXPECT_EQ(t["power"].integer(), 1);
        EXPECT_EQ(t["reloadTicks"].integer(), 8);
        EXPECT_EQ(t["symbol"].text, "A");
        EXPECT_EQ(t["shotGlyph"].text, "-");
    }

    const std::vector<std::string> enemyKeys = {"col", "pace", "progress", "row", "inWave",
                                                "onField", "frozen", "hp", "attack", "glyph"};
    ASSERT_EQ(s["enemies"].items.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        SCOPED_TRACE("enemy " + std::to_string(i));
        const JsonValue& e = s["enemies"][i];
        EXPECT_EQ(e.keys, enemyKeys);
        const bool roster = i < 40;
        EXPECT_EQ(e["inWave"].integer(), roster ? 1 : 0);
        EXPECT_EQ(e["onField"].integer(), 0);
        EXPECT_EQ(e["col"].integer(), roster ? 39 : 0);
        EXPECT_EQ(e["glyph"].text.size(), roster ? 1u : 0u);
        if (roster) {
            EXPECT_EQ(e["row"].integer() % 2, 1);
            EXPECT_GE(e["pace"].number, 1.0);
        }
    }
    EXPECT_TRUE(s["effectGrid"].items.empty());
}

// Buys a Wood Field and, in placement mode, moves down once and cancels; the
// third key at read 2 never counts because each pass flushes the queue.
TEST(SimRun, PlacementPassFlushesWaitingKeys) {
    TempFile keys("flush.keys", "1 13\n2 4\n2 4\n2 4\n3 9\n");
    JsonValue s = stateOf(runSim({"--keys", keys.path, "--ticks", "2", "--state"}));
    EXPECT_EQ(s["cursorRow"].integer(), 3);
    EXPECT_EQ(s["gold"].integer(), 700);
    EXPECT_EQ(s["wood"].integer(), 700);
    EXPECT_EQ(s["tick"].integer(), 2);
    EXPECT_EQ(s["reads"].integer(), 4);
}

// Selects the Magic Wizard, buys and places one at (3, 3), then tries to buy a
// second with 280 gold and wood left: the message waits for a key.
const std::string kTooExpensive = "1 6\n2 6\n3 6\n4 6\n5 6\n6 6\n7 6\n8 6\n9 13\n10 4\n11 6\n12 13\n13 13\n";

TEST(SimRun, WaitingReadJumpsToTheNextScriptedRead) {
    TempFile keys("jump.keys", kTooExpensive + "1000 0\n");
    SimResult run = runSim({"--keys", keys.path, "--ticks", "12", "--frames", "--state"});
    ASSERT_EQ(run.status, 0);
    Printout p = splitPrintout(run.out);
    std::vector<std::string> expected;
    for (int i = 1; i <= 8; ++i) expected.push_back("tick " + std::to_string(i) + " read " + std::to_string(i));
    for (const char* h : {"tick 9 read 10", "tick 9 read 11", "tick 9 read 12", "tick 9 read 12",
                          "tick 10 read 13", "tick 10 read 1000", "tick 11 read 1001", "tick 12 read 1002"})
        expected.push_back(h);
    ASSERT_EQ(p.headers.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(p.headers[i], "frame " + std::to_string(i + 1) + " " + expected[i]);
    // The message box over the last picture, and gone from the next one.
    EXPECT_EQ(p.screens[12][9].substr(15, 25), "# Not Enough Resources! #");
    EXPECT_EQ(p.screens[12][25 + 9].substr(15, 25), "4400000000000000000000044");
    EXPECT_EQ(p.screens[13][9].find("Not Enough"), std::string::npos);

    JsonValue s = simtest::parseJson(p.rest);
    EXPECT_EQ(s["tick"].integer(), 12);
    EXPECT_EQ(s["reads"].integer(), 1002);
    EXPECT_EQ(s["gold"].integer(), 280);
    EXPECT_EQ(s["towers"][189]["name"].text, "Magic Wizard");
    EXPECT_EQ(s["towers"][189]["row"].integer(), 3);
    EXPECT_EQ(s["towers"][189]["col"].integer(), 3);
}

struct EndCase {
    const char* what;
    std::string script;
    std::vector<std::string> args;
    long long tick;
    long long reads;
    std::size_t frames;
};

TEST(SimRun, WhereARunEnds) {
    const EndCase cases[] = {
        {"after --ticks", "", {"--ticks", "7"}, 7, 7, 7},
        {"key 8 ends the loop after its tick", "3 8\n", {"--ticks", "100"}, 3, 3, 3},
        // The message's frame is shown, then no key can ever come.
        {"waiting read with the script spent", kTooExpensive, {"--ticks", "100"}, 9, 13, 13},
        // Placement would spin for ever: the run ends before its first read.
        {"placement with the script spent", "1 13\n", {"--ticks", "100"}, 0, 1, 0},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        for (const char* a : {"--frames", "--state", "--keys", "-"}) args.push_back(a);
        SimResult run = runSim(args, c.script);
        EXPECT_EQ(run.status, 0);
        Printout p = splitPrintout(run.out);
        JsonValue s = simtest::parseJson(p.rest);
        EXPECT_EQ(s["tick"].integer(), c.tick);
        EXPECT_EQ(s["reads"].integer(), c.reads);
        EXPECT_EQ(p.headers.size(), c.frames);
    }
}

TEST(SimRun, SameSeedAndScriptGiveTheSameBytes) {
    // Two towers bought and placed, then a long stretch with a wave running.
    TempFile keys("play.keys", "5 6\n6 13\n7 4\n8 6\n9 13\n20 13\n21 6\n22 13\n400 11\n401 10\n");
    std::vector<std::string> args = {"--keys", keys.path, "--ticks", "700", "--frames", "--state", "--seed", "77"};
    SimResult first = runSim(args);
    SimResult second = runSim(args);
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.out, second.out);
    EXPECT_GT(first.out.size(), 700u * 51 * 81);

    args.back() = "78";
    SimResult other = runSim(args);
    EXPECT_NE(splitPrintout(first.out).rest, splitPrintout(other.out).rest);
}

// A recording's own lines: its seed, the record's digest every so often, and
// where the run ended.
TEST(SimRun, RecordingsCarryTheirSeedChecksAndEnd) {
    // A Mine Deposit bought and placed at row 3, column 3.
    const std::string keys = "5 6\n6 13\n7 4\n8 6\n9 13\n";
    const SimResult seeded = runSim({"--keys", "-", "--ticks", "1200", "--state", "--seed", "4242"}, keys);
    ASSERT_EQ(seeded.status, 0) << seeded.err;

    // The seed line stands in for --seed, and --seed wins over it.
    EXPECT_TRUE(runSim({"--keys", "-", "--ticks", "1200", "--state"}, "seed 4242\n" + keys).out == seeded.out);
    EXPECT_FALSE(runSim({"--keys", "-", "--ticks", "1200", "--state", "--seed", "1"}, "seed 4242\n" + keys).out ==
                 seeded.out);

    // The digest --state prints at tick 1000 is the one a check line names.
    const std::string digest = stateOf(runSim({"--keys", "-", "--ticks", "1000", "--state"}, "seed 4242\n" + keys))
                                   ["digest"].text;
    ASSERT_EQ(digest.size(), 16u);
    EXPECT_TRUE(runSim({"--keys", "-", "--ticks", "1200", "--state"},
                       "seed 4242\n" + keys + "check 1000 " + digest + "\n")
                    .out == seeded.out);

    std::string wrong = digest;
    wrong[15] = wrong[15] == '0' ? '1' : '0';
    const SimResult outOfStep = runSim({"--keys", "-", "--ticks", "1200", "--state"},
                                       "seed 4242\n" + keys + "check 1000 " + wrong + "\n");
    EXPECT_EQ(outOfStep.status, 3);
    EXPECT_EQ(outOfStep.out, "");
    EXPECT_EQ(outOfStep.err.rfind("tenlanes-sim: \"standard input\": out of step at tick 1000: ", 0), 0u)
        << outOfStep.err;
    EXPECT_EQ(outOfStep.err.find('\n'), outOfStep.err.size() - 1);

    // A game that ends before a check it should have passed is out of step too.
    const SimResult endedEarly =
        runSim({"--keys", "-", "--ticks", "1200", "--state"}, "30 8\ncheck 1000 " + digest + "\n");
    EXPECT_EQ(endedEarly.status, 3);
    EXPECT_NE(endedEarly.err.find("check at tick 1000, but the game ended after tick 30"), std::string::npos);

    // The run stops where the recording ended: before read 54, so after tick
    // 50 (the placement took four reads).
    JsonValue ended = stateOf(runSim({"--keys", "-", "--ticks", "1200", "--state"}, keys + "end 53 hangup\n"));
    EXPECT_EQ(ended["tick"].integer(), 50);
    EXPECT_EQ(ended["reads"].integer(), 53);
}

// The command a recording's header gives, --keys FILE with no --ticks,
// plays a recording to its end however long it is; --ticks still stops it
// sooner, and a key script without an end line stops after 1000 ticks.
TEST(SimRun, ARecordingPlaysToItsEndByDefault) {
    struct Case {
        std::vector<std::string> args;
        std::string script;
        std::int64_t ticks;
    };
    const Case cases[] = {
        {{}, "seed 5\nend 2500 quit\n", 2500},
        {{"--ticks", "1500"}, "seed 5\nend 2500 quit\n", 1500},
        {{}, "seed 5\n2400 6\n", 1000},
        {{"--ticks", "2000"}, "seed 5\n", 2000},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--keys", "-", "--state"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const SimResult run = runSim(args, c.script);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(stateOf(run)["tick"].integer(), c.ticks) << c.script;
    }
}

TEST(SimRun, BadInputStopsBeforeAnythingRuns) {
    const TempFile badScriptFile("bad.keys", "1 2\n0 1\n");
    const std::string& badScript = badScriptFile.path;
    const std::string dir = testing::TempDir();
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string message;
    };
    // A file name that would clear the screen if printed as it is.
    const std::string escapeName = "bad\x1b[2J.keys";
    const TempFile escapeNameFile(escapeName, "x\n");
    const std::string escapedName =
        "\"" + escapeNameFile.path.substr(0, escapeNameFile.path.size() - escapeName.size()) + "bad\\x1b[2J.keys\"";
    const Case cases[] = {
        {{"--seed", "x"}, "", "tenlanes-sim: --seed: not a whole number from 0 to 4294967295: \"x\""},
        {{"--keys", escapeNameFile.path}, "", "tenlanes-sim: " + escapedName + ":1: bad line"},
        {{"--keys", "/nonexistent/\x1b[2J"}, "", "tenlanes-sim: cannot read key file \"/nonexistent/\\x1b[2J\""},
        {{"--keys", "-"}, "1 1\n" + std::string(4097, ' ') + "\n",
         "tenlanes-sim: \"standard input\":2: bad line: longer than 4096 characters"},
        {{"--ticks", "-1"}, "", "tenlanes-sim: --ticks: not a whole number"},
        {{"--ticks"}, "", "tenlanes-sim: --ticks: missing value"},
        {{"--bogus"}, "", "tenlanes-sim: unknown option \"--bogus\" (see tenlanes-sim --help)"},
        {{"5"}, "", "tenlanes-sim: unexpected argument \"5\""},
        {{"--keys", "/nonexistent/keys"}, "", "tenlanes-sim: cannot read key file \"/nonexistent/keys\""},
        {{"--keys", dir}, "", "tenlanes-sim: cannot read key file"},
        {{"--keys", badScript}, "", "tenlanes-sim: \"" + badScript + "\":2: bad line: READ"},
        {{"--keys", "-"}, "1 2\n# fine\n\n3 x\n", "tenlanes-sim: \"standard input\":4: bad line: CODE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--frames", "--state"});
        SimResult run = runSim(args, c.input);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    }
}

// A key file is read up to 64 MiB; anything longer, /dev/zero or an endless
// pipe included, is refused before it fills the memory.
TEST(SimRun, KeyFilesAreReadUpTo64MiB) {
    const std::size_t kLimit = std::size_t{64} << 20;
    std::string comments(kLimit, '#');
    for (std::size_t i = 4000; i < kLimit; i += 4000) comments[i] = '\n';
    const std::string refused = "tenlanes-sim: cannot read key file \"standard input\": larger than 64 MiB (67108864 bytes)\n";

    SimResult atLimit = runSim({"--keys", "-", "--ticks", "0"}, comments, 300);
    EXPECT_EQ(atLimit.status, 0);
    EXPECT_EQ(atLimit.err, "");

    SimResult overLimit = runSim({"--keys", "-", "--ticks", "0", "--state"}, comments + "\n", 300);
    EXPECT_EQ(overLimit.status, 2);
    EXPECT_EQ(overLimit.out, "");
    EXPECT_EQ(overLimit.err, refused);

    SimResult zero = runSim({"--keys", "/dev/zero", "--state"}, "", 300);
    EXPECT_EQ(zero.status, 2);
    EXPECT_EQ(zero.out, "");
    EXPECT_EQ(zero.err, "tenlanes-sim: cannot read key file \"/dev/zero\": larger than 64 MiB (67108864 bytes)\n");
}

// A placement that waits for a key far ahead used to spin for hours: after a
// million passes without a key the run ends, with a note and the state.
TEST(SimRun, PlacementWithoutKeysEndsTheRunAfterAMillionPasses) {
    SimResult run = runSim({"--keys", "-", "--ticks", "100", "--state"}, "5 13\n200000000 9\n", 400);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "tenlanes-sim: placement found no key in 1000000 passes in a row, up to read 1000005; "
              "the run ends there\n");
    JsonValue s = simtest::parseJson(run.out);
    EXPECT_EQ(s["tick"].integer(), 4);
    EXPECT_EQ(s["reads"].integer(), 1000005);
    EXPECT_EQ(s["gold"].integer(), 500) << "paid for the Wood Field being placed";
}

}  // namespace
