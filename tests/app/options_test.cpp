/*
 * Runs the command-line parser over tables of argument lists and checks either the options it
 * gives or the error it reports. Rows hold the arguments without the program's name and go
 * straight to app::parseOptions, whose result carries both an error text and the options; an empty
 * error means the line was accepted. The tests of good lines therefore look at the error first and
 * at the options after it. The tables share no state, so a row can be added to one without
 * touching the others, but its values must follow the field order of that test's own Case.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;
using app::Mode;

// Accepted lines for playing, replaying, resuming and the modes that only print. The rows also fix
// how repeats are settled: with --seed 1 and then --seed 2 the seed is 2, and --scores followed by
// --version gives Version.
TEST(AppOptions, GoodCommandLines) {
    // Rows are filled by position, and two neighbouring optionals of the same kind would swap
    // without a compile error, so keep this order when adding a field.
    struct Case {
        Args args;
        Mode mode;
        // Empty when no --seed was given, which keeps a missing seed apart from a seed of 0.
        std::optional<std::uint32_t> seed;
        // The file to write, from --record; the file to read is the separate field below.
        std::optional<std::string> record;
        bool noRecord;
        // The file to read, shared by --replay and --resume. It stays empty for a bare --resume,
        // while "-" is passed on as it stands.
        std::optional<std::string> recording;
    };
    const Case cases[] = {
        {{}, Mode::Play, std::nullopt, std::nullopt, false, std::nullopt},
        {{"--seed", "5"}, Mode::Play, 5, std::nullopt, false, std::nullopt},
        {{"--seed=5"}, Mode::Play, 5, std::nullopt, false, std::nullopt},
        {{"--seed", "4294967295", "--record", "a.keys"}, Mode::Play, 4294967295u, "a.keys", false, std::nullopt},
        {{"--no-record", "--seed", "1", "--seed", "2"}, Mode::Play, 2, std::nullopt, true, std::nullopt},
        {{"--replay", "game.keys"}, Mode::Replay, std::nullopt, std::nullopt, false, "game.keys"},
        {{"--replay=-x.keys"}, Mode::Replay, std::nullopt, std::nullopt, false, "-x.keys"},
        {{"--resume"}, Mode::Resume, std::nullopt, std::nullopt, false, std::nullopt},
        {{"--resume", "old.keys"}, Mode::Resume, std::nullopt, std::nullopt, false, "old.keys"},
        // Standard input, in two words as in one.
        {{"--resume", "-"}, Mode::Resume, std::nullopt, std::nullopt, false, "-"},
        {{"--resume", "-", "--no-record"}, Mode::Resume, std::nullopt, std::nullopt, true, "-"},
        {{"--resume=old.keys", "--no-record"}, Mode::Resume, std::nullopt, std::nullopt, true, "old.keys"},
        {{"--resume", "--record", "new.keys"}, Mode::Resume, std::nullopt, "new.keys", false, std::nullopt},
        {{"--scores"}, Mode::Scores, std::nullopt, std::nullopt, false, std::nullopt},
        {{"--help"}, Mode::Help, std::nullopt, std::nullopt, false, std::nullopt},
        {{"-h", "--seed", "x"}, Mode::Help, std::nullopt, std::nullopt, false, std::nullopt},
        {{"--scores", "--version"}, Mode::Version, std::nullopt, std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Adds the row's arguments to a failure's message, since each row fails at the same source
        // lines; the trace ends with the loop's body.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const app::OptionsResult r = app::parseOptions(c.args);
        // Picks out the row "-h --seed x" alone: the plain --help row has one argument and goes
        // through the full comparison below. For the picked row the Mode::Help in the table serves
        // only to reach this branch.
        if (c.mode == Mode::Help && c.args.size() > 1) {
            // A bad value that comes after --help is still an error of the line.
            EXPECT_NE(r.error, "");
            continue;
        }
        // An assertion rather than an expectation, because the options mean little once the line
        // was refused. A failure here leaves the whole test, so the rows after it are not run.
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.options.mode, c.mode);
        EXPECT_EQ(r.options.seed, c.seed);
        EXPECT_EQ(r.options.recordPath, c.record);
        EXPECT_EQ(r.options.noRecord, c.noRecord);
        EXPECT_EQ(r.options.recordingPath, c.recording);
    }
}

// Refused lines and how their messages begin. In the rows where two options clash, the one that
// comes later on the line is named first: "--seed 1 --resume" complains of --resume, "--replay a
// --seed 1" of --seed.
TEST(AppOptions, BadCommandLinesNameTheWord) {
    // The second value is a beginning, not always the whole message: the row for 4294967296, one
    // past the largest 32-bit seed, leaves out the range and the quoted word that the row for -3
    // spells out.
    const std::pair<Args, std::string> cases[] = {
        {{"foo"}, "unexpected argument \"foo\""},
        {{"--seed"}, "--seed: missing value"},
        {{"--seed", "-3"}, "--seed: not a whole number from 0 to 4294967295: \"-3\""},
        {{"--seed", "4294967296"}, "--seed: not a whole number"},
        {{"--sed", "4"}, "unknown option \"--sed\""},
        {{"--re=x.keys"}, "ambiguous option \"--re=x.keys\": --record, --replay or --resume"},
        {{"--replay"}, "--replay: missing value"},
        {{"--scores=1"}, "--scores takes no value"},
        {{"--seed", "1", "--resume"}, "--resume cannot be used with --seed"},
        {{"--replay", "a", "--seed", "1"}, "--seed cannot be used with --replay"},
        {{"--replay", "a", "--no-record"}, "--no-record cannot be used with --replay"},
        {{"--record", "a", "--no-record"}, "--no-record cannot be used with --record"},
        {{"--scores", "--seed", "2"}, "--seed cannot be used with --scores"},
        {{"--resume", "a", "b"}, "unexpected argument \"b\""},
        {{"-x"}, "unknown option \"-x\""},
        {{"--window", "--terminal"}, "--terminal cannot be used with --window"},
        {{"--terminal", "--font", "a.ttf"}, "--font cannot be used with --terminal"},
        {{"--fullscreen", "--terminal"}, "--terminal cannot be used with --fullscreen"},
        {{"--f"}, "ambiguous option \"--f\": --fullscreen or --font"},
        {{"--font"}, "--font: missing value"},
        {{"--scores", "--window"}, "--window cannot be used with --scores"},
        {{"--daily", "--seed", "3"}, "--seed cannot be used with --daily"},
        {{"--resume", "--daily"}, "--daily cannot be used with --resume"},
        {{"--replay", "a", "--daily"}, "--daily cannot be used with --replay"},
        {{"--daily-seed", "2026-02-29"}, "--daily-seed: not a date YYYY-MM-DD from 1970-01-01 to 9999-12-31: \"2026-02-29\""},
        {{"--daily-seed=1969-12-31"}, "--daily-seed: not a date"},
        {{"--daily-seed", "--daily"}, "--daily cannot be used with --daily-seed"},
        {{"--daily-seed", "2026-12-17", "x"}, "unexpected argument \"x\""},
        {{"--submit", "a.keys", "--seed", "1"}, "--seed cannot be used with --submit"},
        {{"--submit", "--window"}, "--window cannot be used with --submit"},
        {{"--server", "http://a", "--seed", "1"}, "--seed cannot be used with --server"},
        {{"--name", "Ann"}, "--name goes only with --submit or --share"},
        {{"--submit", "--server"}, "--server: missing value"},
        {{"--share", "--replay", "a"}, "--replay cannot be used with --share"},
        {{"--replay", "a", "--share"}, "--share cannot be used with --replay"},
        {{"--share", "--submit"}, "--submit cannot be used with --share"},
        {{"--share", "--scores"}, "--scores cannot be used with --share"},
        {{"--share=yes"}, "--share takes no value"},
        {{"--watch"}, "--watch: missing value"},
        {{"--watch", "http://h/games/7"}, "--watch: not the address of a game on a server: \"http://h/games/7\": "
                                          "expected http://HOST:PORT/live/ID"},
        {{"--watch", "http://h/live/0123456789abcdef", "--seed", "1"}, "--seed cannot be used with --watch"},
        {{"--watch", "http://h/live/0123456789abcdef", "--share"}, "--share cannot be used with --watch"},
        {{"--watch", "http://h/live/0123456789abcdef", "--server", "http://h"}, "--server cannot be used with --watch"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const app::OptionsResult r = app::parseOptions(args);
        // Searching backwards from position 0 can match only at the very start, so 0 means the
        // error begins with the expected text; an accepted line has an empty error and fails here
        // with npos.
        EXPECT_EQ(r.error.rfind(message, 0), 0u) << r.error;
        // The message has to stay on one line, whatever word of the command line it quotes.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

// The game of the day, its seed, and sending a game to a server.
TEST(AppOptions, TheDaysGameAndSubmitting) {
    // Here daily and DailySeed are kept apart: --daily plays and sets the flag, while --daily-seed
    // is a mode of its own and leaves the flag false.
    struct Case {
        Args args;
        Mode mode;
        bool daily;
        std::optional<std::string> date, file, server, name;
    };
    // One short name for the empty value, which converts to each optional field of the rows.
    const auto none = std::nullopt;
    const Case cases[] = {
        {{"--daily"}, Mode::Play, true, none, none, none, none},
        {{"--daily", "--no-record", "--window"}, Mode::Play, true, none, none, none, none},
        {{"--daily-seed"}, Mode::DailySeed, false, none, none, none, none},
        {{"--daily-seed", "2026-12-17"}, Mode::DailySeed, false, "2026-12-17", none, none, none},
        {{"--daily-seed=9999-12-31"}, Mode::DailySeed, false, "9999-12-31", none, none, none},
        {{"--submit"}, Mode::Submit, false, none, none, none, none},
        {{"--submit", "g.keys"}, Mode::Submit, false, none, "g.keys", none, none},
        {{"--submit", "--server", "http://h", "--name=Ann Lee"}, Mode::Submit, false, none, none, "http://h", "Ann Lee"},
        {{"--name", "Ann", "--submit=g.keys"}, Mode::Submit, false, none, "g.keys", none, "Ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const app::OptionsResult r = app::parseOptions(c.args);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.options.mode, c.mode);
        EXPECT_EQ(r.options.daily, c.daily);
        // The parsed date is turned back into text to compare it with the row, so this also checks
        // that it survives the round trip. A bare --daily-seed leaves the date unset.
        EXPECT_EQ(r.options.seedDate ? std::optional(cli::dateText(*r.options.seedDate)) : std::nullopt, c.date);
        // The file to submit has its own field, apart from the recording that --replay and
        // --resume read.
        EXPECT_EQ(r.options.submitPath, c.file);
        EXPECT_EQ(r.options.server, c.server);
        EXPECT_EQ(r.options.playerName, c.name);
    }
}

// --share goes with every game that is played, and takes --server and
// --name as --submit does; --watch takes a game's address on a server.
TEST(AppOptions, SharingAndWatching) {
    // Watching has no column for its address: the loop checks only that one is present, and the
    // checks after the loop look at its parts.
    struct Case {
        Args args;
        Mode mode;
        bool share;
        std::optional<std::string> server, name;
    };
    const auto none = std::nullopt;
    const Case cases[] = {
        {{"--share"}, Mode::Play, true, none, none},
        {{"--share", "--seed", "5", "--no-record"}, Mode::Play, true, none, none},
        {{"--daily", "--share", "--server", "http://h", "--name", "Ann"}, Mode::Play, true, "http://h", "Ann"},
        {{"--resume", "old.keys", "--share", "--window"}, Mode::Resume, true, none, none},
        {{"--name=Ann", "--share", "--record", "a.keys"}, Mode::Play, true, none, "Ann"},
        {{"--watch", "http://h:8080/live/0123456789abcdef"}, Mode::Watch, false, none, none},
        {{"--terminal", "--watch=https://h/tl/live/0123456789abcdef"}, Mode::Watch, false, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const app::OptionsResult r = app::parseOptions(c.args);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.options.mode, c.mode);
        EXPECT_EQ(r.options.share, c.share);
        EXPECT_EQ(r.options.server, c.server);
        EXPECT_EQ(r.options.playerName, c.name);
        // Ties the address to the mode in both directions: present for --watch, absent for a game
        // that is played or shared.
        EXPECT_EQ(r.options.watch.has_value(), c.mode == Mode::Watch);
    }
    const app::Options watch = app::parseOptions({"--watch", "https://h/tl/live/0123456789abcdef"}).options;
    EXPECT_EQ(watch.watch->server, "https://h/tl");
    EXPECT_EQ(watch.watch->game, "0123456789abcdef");
}

// Where a game is shown goes with every kind of game, and only with games.
TEST(AppOptions, WhereTheGameIsShown) {
    // Either stands for a line that names neither the terminal nor the window.
    struct Case {
        Args args;
        Mode mode;
        app::Display display;
        bool fullscreen;
        std::optional<std::string> font;
    };
    // Shortened names work while they fit one option: --win and --full are taken here, whereas --f
    // is refused in the table of bad lines because --font fits it too.
    const Case cases[] = {
        {{}, Mode::Play, app::Display::Either, false, std::nullopt},
        {{"--terminal", "--seed", "3"}, Mode::Play, app::Display::Terminal, false, std::nullopt},
        {{"--window"}, Mode::Play, app::Display::Window, false, std::nullopt},
        {{"--win", "--full", "--font=/x/y.ttf"}, Mode::Play, app::Display::Window, true, "/x/y.ttf"},
        {{"--replay", "a.keys", "--window"}, Mode::Replay, app::Display::Window, false, std::nullopt},
        {{"--terminal", "--replay", "a.keys"}, Mode::Replay, app::Display::Terminal, false, std::nullopt},
        {{"--resume", "--window", "--fullscreen"}, Mode::Resume, app::Display::Window, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const app::OptionsResult r = app::parseOptions(c.args);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.options.mode, c.mode);
        // The display is compared apart from the mode, since the same choice goes with playing,
        // replaying and resuming.
        EXPECT_EQ(r.options.display, c.display);
        EXPECT_EQ(r.options.fullscreen, c.fullscreen);
        EXPECT_EQ(r.options.fontPath, c.font);
    }
}

}  // namespace
