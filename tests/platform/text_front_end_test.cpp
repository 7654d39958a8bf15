// The plain-text front end, through the real run loop in this process: its
// frames go to a file, its keys come from a pipe. A recording watched
// through it shows the pictures the simulator's headless front end shows
// for the same keys, and its bytes are the bindings' keys, to the game and
// to the viewer of a recording alike.
#include "platform/text/text_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "key_files/key_script.h"
#include "key_files/recording_file.h"
#include "platform/front_ends.h"
#include "platform/headless/headless.h"
#include "platform/key_feed.h"
#include "platform/program_screens.h"
#include "platform/run_ended.h"
#include "platform/terminal.h"
#include "platform/web/browser_keys.h"
#include "run/run_loop.h"
#include "screens/bindings.h"
#include "screens/program_screens.h"
#include "state/state.h"

namespace {

using namespace platform;

// A picture: each row's 80 characters, a blank and its 80 colour codes.
using Picture = std::vector<std::string>;

// The headless front end chosen, with an all-zero game record.
void freshGame() {
    headless::reset();
    static const GameState fresh{};
    game = fresh;
}

// The pictures the headless front end is shown, as tenlanes-sim prints them.
std::vector<Picture> simulatorPictures(const key_files::KeyScript& script) {
    freshGame();
    std::vector<Picture> pictures;
    headless::setFrameHook([&] {
        Picture picture;
        for (int r = 0; r < kScreenRows; ++r) picture.push_back(headless::rowText(r) + ' ' + headless::rowAttributes(r));
        pictures.push_back(std::move(picture));
    });
    headless::setScript(script.events);
    if (script.end) headless::setLastRead(script.end->read);
    run::Settings settings;
    settings.seed = script.seed.value_or(1);
    settings.checks = script.checks;
    const run::Outcome outcome = run::play(settings);
    EXPECT_EQ(outcome.ended, run::Outcome::Ended::Quit);
    headless::reset();
    return pictures;
}

struct TextRun {
    std::string written;  // what the front end wrote
    run::Outcome outcome;
    int paceShift = 0;
};

// A recording watched through the text front end, its sleeps taking no
// time, with `keys` typed before it starts; with `keysEnd`, no key after
// them.
TextRun watchThroughText(const key_files::KeyScript& script, const std::string& keys, bool keysEnd,
                         ProgramScreens screens, std::int64_t tickLimit = -1) {
    freshGame();
    std::FILE* frames = std::tmpfile();
    int keyPipe[2];
    EXPECT_TRUE(frames != nullptr && pipe2(keyPipe, O_CLOEXEC) == 0);
    EXPECT_EQ(write(keyPipe[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    if (keysEnd) close(keyPipe[1]);
    text::configure(fileno(frames), keyPipe[0], true);
    useFrontEnd(text::kBackend);
    setProgramScreens(std::move(screens));
    keyFeed().reset();
    keyFeed().watchRecording(script.events, script.end ? script.end->read : -1);

    run::Settings settings;
    settings.seed = script.seed.value_or(1);
    settings.checks = script.checks;
    if (tickLimit > 0) settings.tickLimit = tickLimit;
    TextRun run;
    run.outcome = run::play(settings);
    run.paceShift = keyFeed().paceShift();
    closeScreen();

    std::rewind(frames);
    char block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, frames)) > 0;) run.written.append(block, n);
    std::fclose(frames);
    close(keyPipe[0]);
    if (!keysEnd) close(keyPipe[1]);
    setProgramScreens({});
    headless::reset();
    return run;
}

// The pictures the text front end showed, each row as its last frame that
// changed it left it; and its hint lines.
struct Shown {
    std::vector<Picture> pictures;
    std::vector<std::string> hints;
};

Shown shownBy(const std::string& written) {
    Shown shown;
    Picture now(kScreenRows);
    std::size_t at = 0;
    while (at < written.size()) {
        const std::size_t end = written.find('\n', at);
        const std::string line = written.substr(at, end - at);
        at = end == std::string::npos ? written.size() : end + 1;
        if (line == "shown") {
            shown.pictures.push_back(now);
        } else if (line.starts_with("hint ")) {
            shown.hints.push_back(line.substr(5));
        } else {
            const std::size_t space = line.find(' ');
            const int row = std::stoi(line.substr(0, space));
            EXPECT_TRUE(row >= 0 && row < kScreenRows && line.size() == space + 1 + 2 * kScreenCols + 1) << line;
            if (row >= 0 && row < kScreenRows) now[row] = line.substr(space + 1);
        }
    }
    return shown;
}

// The run ended the way `reason` says.
bool endedBy(const run::Outcome& outcome, EndReason reason) {
    if (outcome.ended != run::Outcome::Ended::InputEnded) return false;
    try {
        std::rethrow_exception(outcome.input);
    } catch (const RunEnded& e) {
        return e.reason == reason;
    } catch (...) {
    }
    return false;
}

// A recording of every unit kind, watched through the text front end at full
// speed: every frame, rebuilt from the rows it says changed, is the
// simulator's picture at the same moment, colours and all, one for one.
TEST(TextFrontEnd, ShowsTheSimulatorsPictures) {
    std::string error;
    const std::optional<std::string> text =
        key_files::readScriptFile(TENLANES_RECORDINGS "/every-kind.keys", error);
    ASSERT_TRUE(text) << error;
    const key_files::KeyScript script = key_files::parseKeyScript(*text);
    ASSERT_EQ(script.badLine, 0);

    const std::vector<Picture> expected = simulatorPictures(script);
    const TextRun run = watchThroughText(script, "", false, screens::programScreens(true));
    EXPECT_EQ(run.outcome.ended, run::Outcome::Ended::Quit);
    EXPECT_EQ(run.outcome.checksMet, script.checks.size());
    const Shown shown = shownBy(run.written);
    ASSERT_EQ(shown.pictures.size(), expected.size());
    for (std::size_t f = 0; f < expected.size(); ++f)
        ASSERT_EQ(shown.pictures[f], expected[f]) << "frame " << f + 1;
    // The viewer's hint line, once: it never changed.
    EXPECT_EQ(shown.hints, std::vector<std::string>{screens::programScreens(true).hint});
}

// The keys of the bindings that a byte can give, as a terminal sends them:
// Esc, Backspace, Ctrl-H, Enter and Space by their bytes, a one-character
// key by its character. Arrows, the keypad, Delete and F1 are sequences.
std::optional<char> byteOf(std::string_view key) {
    if (key.size() == 1) return key[0];
    if (key == "Space") return ' ';
    if (key == "Enter") return '\r';
    if (key == "Esc") return '\x1b';
    if (key == "Backspace") return '\x7f';
    if (key == "Ctrl-H") return '\b';
    return std::nullopt;
}

// A pipe holding `bytes`, its end after them.
struct KeyBytes {
    explicit KeyBytes(const std::string& bytes) {
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fds[1]);
    }
    ~KeyBytes() { close(fds[0]); }
    int fds[2];
};

// Each byte is one key of the game or of the program's, as the bindings
// say; the end of the keys ends the run as a terminal gone away does.
TEST(TextFrontEnd, ItsBytesAreTheBindingsKeys) {
    struct Case {
        std::string name;
        char byte;
        int code;
        ProgramKey hold;
    };
    std::vector<Case> cases;
    for (const screens::KeyBinding& b : screens::keyBindings()) {
        int bytes = 0;
        for (std::string_view key : b.keys)
            if (const auto byte = byteOf(key)) {
                cases.push_back({std::string(key), *byte, b.code, b.programKey});
                ++bytes;
            }
        EXPECT_GT(bytes, 0) << "no byte gives " << *b.keys.begin();
    }
    // Bytes no binding names: a line feed is Enter, Tab cancels as on the
    // page, the other control bytes are their Ctrl letters, and any other
    // key reaches the game as a code it ignores.
    cases.push_back({"line feed", '\n', key::Build, ProgramKey::None});
    cases.push_back({"Tab", '\t', key::Cancel, ProgramKey::None});
    cases.push_back({"Ctrl-Q", '\x11', 17, ProgramKey::None});
    cases.push_back({"Ctrl-Z", '\x1a', kNoKey, ProgramKey::None});
    cases.push_back({"x", 'x', 'x', ProgramKey::None});
    cases.push_back({"a byte above ASCII", '\xe9', browser::kOtherKey, ProgramKey::None});

    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyBytes keys(std::string(1, c.byte));
        text::configure(devNull, keys.fds[0], true);
        text::kBackend.open({});
        const PlayerKey key = text::kBackend.nextKey(Deadline::min());
        EXPECT_EQ(key.code, c.code);
        EXPECT_EQ(key.hold, c.hold);
        EXPECT_FALSE(key.byItself);
        try {
            text::kBackend.nextKey(Deadline::max());
            ADD_FAILURE() << "a key after the end of the keys";
        } catch (const RunEnded& e) {
            EXPECT_EQ(e.reason, EndReason::HangUp);
        }
    }
    close(devNull);
}

// Every key of the bindings does to a recording watched through the text
// front end what the bindings' "watching" column says: pause and go on (the
// same key again), the pace doubled or halved (the key twice), stop; a key
// with nothing to say there does nothing, and the run goes on until the
// keys end.
TEST(TextFrontEnd, TheViewersKeysAreTheBindings) {
    key_files::KeyScript script;
    script.seed = 42;
    script.events = {{1, key::Right}};
    ProgramScreens named;
    named.replayPaused = [] { putText(12, 30, "REPLAY PAUSED"); };
    named.endOfRecording = [] { putText(12, 30, "END OF RECORDING"); };
    for (const screens::KeyBinding& b : screens::keyBindings()) {
        const std::string does(b.watching);
        for (std::string_view key : b.keys) {
            const auto byte = byteOf(key);
            if (!byte) continue;
            SCOPED_TRACE(std::string(key) + ": " + (does.empty() ? "nothing" : does));
            const TextRun run = watchThroughText(script, std::string(2, *byte), true, named, 100);
            const bool paused = run.written.find("REPLAY PAUSED") != std::string::npos;
            const bool stopped = endedBy(run.outcome, EndReason::Quit);
            EXPECT_EQ(paused, does == "pause, go on");
            EXPECT_EQ(stopped, does == "stop");
            EXPECT_EQ(run.paceShift, does.starts_with("faster") ? 2 : does.starts_with("slower") ? -2 : 0);
            EXPECT_TRUE(does.empty() || paused || stopped || run.paceShift != 0) << "a binding the viewer ignores";
            if (!stopped) {
                EXPECT_TRUE(endedBy(run.outcome, EndReason::HangUp));
            }
            EXPECT_EQ(run.written.find("END OF RECORDING"), std::string::npos);
        }
    }
}

}  // namespace
