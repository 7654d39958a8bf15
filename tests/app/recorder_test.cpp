#include "player_files/recorder.h"

#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "temp_folder.h"

#include "app/run_plan.h"
#include "key_files/key_script.h"
#include "player_files/state_dir.h"
#include "state/digest.h"

namespace {

// While it lives, every write fails as on a full disk: a file size limit of
// nothing, with the signal such a write raises ignored.
struct FullDisk {
    rlimit was{};
    struct sigaction old = {};
    bool set = false;
    FullDisk() {
        if (getrlimit(RLIMIT_FSIZE, &was) != 0) return;
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old);
        rlimit none = was;
        none.rlim_cur = 0;
        set = setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &was);
        sigaction(SIGXFSZ, &old, nullptr);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

using Folder = apptest::TempFolder;
using apptest::readFile;

TEST(Recorder, WritesARecordingThatReadsBack) {
    Folder f;
    const std::string folder = f.path + "/state/recordings";
    player_files::Recorder r;
    ASSERT_TRUE(r.openInFolder(folder));
    r.header("9.9.9", 31337);
    r.key(3, 6);
    for (std::int64_t tick = 1; tick <= 2500; ++tick) r.tickDone(tick);
    r.key(2600, 13);
    r.end(2601, {key_files::RunEnd::Signal, "SIGTERM"}, true, false);
    EXPECT_TRUE(r.warnings().empty());

    const std::string text = readFile(r.path());
    EXPECT_EQ(text.rfind("# Ten Lanes 9.9.9 recording, started ", 0), 0u) << text;
    const key_files::KeyScript script = key_files::parseKeyScript(text);
    ASSERT_EQ(script.badLine, 0) << script.error;
    EXPECT_EQ(script.seed, 31337u);
    ASSERT_EQ(script.events.size(), 2u);
    EXPECT_EQ(script.events[1].read, 2600);
    ASSERT_EQ(script.checks.size(), 2u);
    EXPECT_EQ(script.checks[1].tick, 2000);
    EXPECT_EQ(script.checks[1].digest, gameDigest());
    EXPECT_EQ(script.end->how, (key_files::Ending{key_files::RunEnd::Signal, "SIGTERM"}));

    struct stat st;
    ASSERT_EQ(stat(r.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Recorder, TheNewest50AreKept) {
    Folder f;
    // Sixty older runs, and some files that are not ours.
    for (int i = 0; i < 60; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/2020-01-01T%06dZ.keys", i);
        std::ofstream(f.path + name) << "seed 1\n";
    }
    std::ofstream(f.path + "/notes.txt") << "mine";
    std::ofstream(f.path + "/2020-01-01T000000Z.keys.bak") << "mine too";

    player_files::Recorder a, b;
    ASSERT_TRUE(a.openInFolder(f.path));
    ASSERT_TRUE(b.openInFolder(f.path));  // the same second: another name
    EXPECT_NE(a.path(), b.path());
    const std::vector<std::string> names = player_files::recordingsIn(f.path);
    ASSERT_EQ(names.size(), 50u);
    EXPECT_EQ(f.path + "/" + names[48], a.path());
    EXPECT_EQ(f.path + "/" + names[49], b.path());
    EXPECT_EQ(names[0], "2020-01-01T000012Z.keys");
    EXPECT_EQ(readFile(f.path + "/notes.txt"), "mine");
    EXPECT_EQ(readFile(f.path + "/2020-01-01T000000Z.keys.bak"), "mine too");
}

TEST(Recorder, FailuresLeaveAWarningAndTheGameUnrecorded) {
    Folder f;
    std::ofstream(f.path + "/plain") << "x";
    player_files::Recorder noFolder;
    EXPECT_FALSE(noFolder.openInFolder(f.path + "/plain/recordings"));
    EXPECT_FALSE(noFolder.recording());
    ASSERT_EQ(noFolder.warnings().size(), 1u);
    EXPECT_EQ(noFolder.warnings()[0].rfind("tenlanes: this game is not recorded: ", 0), 0u);
    noFolder.key(1, 2);  // nothing to write to, and no harm

    // A full disk: the recording stops with one warning, the game goes on.
    player_files::Recorder full;
    ASSERT_TRUE(full.openFile("/dev/full"));
    full.header("1", 1);
    full.key(1, 13);
    EXPECT_FALSE(full.recording());
    ASSERT_EQ(full.warnings().size(), 1u);
    EXPECT_NE(full.warnings()[0].find("stopped early: No space left on device"), std::string::npos);
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// --record FILE over a file that is there: the file stays as it was until
// the run has a game of its own to put in its place, and then it is
// replaced whole; a run that ends before leaves it and nothing beside it.
TEST(Recorder, AFileThatIsThereIsReplacedOnlyByARecordingWorthKeeping) {
    Folder f;
    const std::string file = f.file("game.keys");
    const std::string before = "seed 7\n5 13\nend 9 quit\n";
    for (bool keep : {false, true}) {
        std::ofstream(file) << before;
        {
            player_files::Recorder r;
            ASSERT_TRUE(r.openFile(file));
            EXPECT_EQ(r.path(), file);
            r.header("1", 42);
            r.key(1, 6);
            EXPECT_EQ(readFile(file), before) << "the file was touched before the run kept its recording";
            if (keep) {
                r.keep();
                r.key(2, 13);
                r.end(3, key_files::Ending{}, true, false);
            } else {
                r.discard("nothing new");
            }
        }
        EXPECT_EQ(namesIn(f.path), std::vector<std::string>{"game.keys"}) << "keep " << keep;
        const std::string after = readFile(file);
        if (!keep) {
            EXPECT_EQ(after, before);
            continue;
        }
        const key_files::KeyScript script = key_files::parseKeyScript(after);
        ASSERT_EQ(script.badLine, 0) << script.error;
        EXPECT_EQ(script.seed, 42u);
        EXPECT_EQ(script.events.size(), 2u);
        ASSERT_TRUE(script.end);
        EXPECT_EQ(script.end->read, 3);
    }
    // A file the run made itself goes when it ends with nothing.
    player_files::Recorder fresh;
    ASSERT_TRUE(fresh.openFile(f.file("new.keys")));
    fresh.header("1", 1);
    fresh.discard({});
    EXPECT_EQ(namesIn(f.path), std::vector<std::string>{"game.keys"});
}

// Two games never write one file: the one that comes second is refused,
// and so is a recording over a file a run goes on with.
TEST(Recorder, AFileAnotherGameHoldsIsRefused) {
    Folder f;
    const std::string file = f.file("game.keys");
    player_files::Recorder first;
    ASSERT_TRUE(first.openFile(file));
    first.header("1", 1);
    const std::string written = readFile(file);

    player_files::Recorder second;
    EXPECT_FALSE(second.openFile(file));
    ASSERT_EQ(second.warnings().size(), 1u);
    EXPECT_NE(second.warnings()[0].find("another tenlanes is writing it or going on with it"), std::string::npos)
        << second.warnings()[0];
    EXPECT_NE(player_files::recordTargetProblem(file, std::nullopt).find("another tenlanes"), std::string::npos);
    EXPECT_EQ(readFile(file), written);

    std::ofstream(f.file("old.keys")) << "seed 1\n";
    player_files::RecordingHold hold;
    ASSERT_EQ(hold.take(f.file("old.keys")), "");
    player_files::Recorder third;
    EXPECT_FALSE(third.openFile(f.file("old.keys")));
    EXPECT_EQ(readFile(f.file("old.keys")), "seed 1\n");
    EXPECT_EQ(namesIn(f.path), (std::vector<std::string>{"game.keys", "old.keys"}));
}

// The game's own files are never a --record target: the score table, its
// lock and the recordings, under any name that reaches them.
TEST(Recorder, TheGamesOwnFilesAreRefused) {
    Folder f;
    const std::string state = f.file("state");
    ASSERT_EQ(player_files::makeFolders(state + "/recordings"), "");
    std::ofstream(state + "/scores") << "# tenlanes scores\n";
    std::ofstream(state + "/scores.lock");
    std::ofstream(state + "/recordings/2026-01-01T000000Z.keys") << "seed 1\n";
    ASSERT_EQ(link((state + "/scores").c_str(), f.file("hard-link").c_str()), 0);
    for (const std::string& target :
         {state + "/scores", state + "/scores.lock", state + "/recordings/2026-01-01T000000Z.keys",
          state + "/recordings/new.keys", state + "/../state/scores", f.file("hard-link")}) {
        const std::string why = player_files::recordTargetProblem(target, state);
        EXPECT_NE(why.find("the game's own"), std::string::npos) << target << ": " << why;
    }
    EXPECT_EQ(player_files::recordTargetProblem(f.file("elsewhere.keys"), state), "");
    EXPECT_EQ(readFile(state + "/scores"), "# tenlanes scores\n");
}

// Pruning takes the lock of each file before it removes it: a running
// game's recording (a paused game's may be the oldest) stays.
TEST(Recorder, PruningLeavesARecordingARunningGameHolds) {
    Folder f;
    for (int i = 0; i < 60; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/2020-01-01T%06dZ.keys", i);
        std::ofstream(f.path + name) << "seed 1\n";
        const timespec times[2] = {{1000 + i, 0}, {1000 + i, 0}};
        utimensat(AT_FDCWD, (f.path + name).c_str(), times, 0);
    }
    const std::string paused = f.file("2020-01-01T000000Z.keys");
    player_files::RecordingHold hold;
    ASSERT_EQ(hold.take(paused), "");
    player_files::Recorder r;
    ASSERT_TRUE(r.openInFolder(f.path));
    EXPECT_EQ(readFile(paused), "seed 1\n");
    const std::vector<std::string> names = player_files::recordingsIn(f.path);
    EXPECT_EQ(names.size(), 51u);  // the newest 50, and the one held
    EXPECT_EQ(names[0], "2020-01-01T000000Z.keys");
    EXPECT_EQ(names[1], "2020-01-01T000011Z.keys");
}

// A disk that takes nothing leaves no empty recording behind: a file that
// never got its seed line goes, with one warning. (A file size limit of
// nothing fails every write as a full disk does.)
TEST(Recorder, AFullDiskLeavesNoEmptyRecording) {
    Folder f;
    const std::string folder = f.file("recordings");
    player_files::Recorder inFolder, named;
    bool openedInFolder = false, openedNamed = false;
    {
        const FullDisk full;
        ASSERT_TRUE(full.set);
        openedInFolder = inFolder.openInFolder(folder);
        inFolder.header("1", 1);
        openedNamed = named.openFile(f.file("named.keys"));
        named.header("1", 1);
    }

    for (const player_files::Recorder* r : {&inFolder, &named}) {
        EXPECT_FALSE(r->recording());
        EXPECT_EQ(r->path(), "");
        ASSERT_EQ(r->warnings().size(), 1u);
        EXPECT_EQ(r->warnings()[0].rfind("tenlanes: this game is not recorded: ", 0), 0u) << r->warnings()[0];
    }
    EXPECT_TRUE(openedInFolder && openedNamed);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
    EXPECT_EQ(namesIn(f.path), std::vector<std::string>{"recordings"});
}

// A game shared as it is played gets the file's very lines, with a file or
// without one (--no-record), and a full disk stops the file, not the
// sharing; a run with nothing worth keeping sends no end.
TEST(Recorder, ASharedGameGetsTheSameLines) {
    Folder f;
    const auto play = [](player_files::Recorder& r, std::string& shared, bool discard) {
        r.shareTo([&shared](const std::string& lines) { shared += lines; });
        r.header("9.9.9", 5);
        r.key(3, 6);
        for (std::int64_t tick = 1; tick <= 1000; ++tick) r.tickDone(tick);
        if (discard)
            r.discard({});
        else
            r.end(1004, {key_files::RunEnd::Quit, {}}, true, false);
        r.key(1005, 7);  // nothing after the end
    };
    player_files::Recorder filed, unfiled, dropped;
    std::string toServer, unfiledToServer, droppedToServer;
    ASSERT_TRUE(filed.openFile(f.file("game.keys")));
    play(filed, toServer, false);
    EXPECT_EQ(toServer, readFile(f.file("game.keys")));
    EXPECT_TRUE(toServer.ends_with("\nend 1004 quit\n")) << toServer;
    play(unfiled, unfiledToServer, false);
    EXPECT_FALSE(unfiled.recording());
    EXPECT_EQ(unfiledToServer.substr(unfiledToServer.find('\n', unfiledToServer.find('\n') + 1)),
              toServer.substr(toServer.find('\n', toServer.find('\n') + 1)))
        << "the same lines after the time the header gives";
    play(dropped, droppedToServer, true);
    EXPECT_EQ(droppedToServer.find("end "), std::string::npos);

    // A disk that takes nothing more stops the file, and the lines go on.
    player_files::Recorder full;
    std::string fullToServer;
    ASSERT_TRUE(full.openFile(f.file("full.keys")));
    full.shareTo([&](const std::string& lines) { fullToServer += lines; });
    full.header("9.9.9", 5);
    {
        const FullDisk disk;
        ASSERT_TRUE(disk.set);
        full.key(3, 6);
    }
    full.key(4, 7);
    EXPECT_FALSE(full.recording());
    EXPECT_TRUE(fullToServer.ends_with("seed 5\n3 6\n4 7\n")) << fullToServer;
}

// What is written reads back: a read beyond the last a recording can hold
// stops the recording, whole up to there, instead of writing a line that
// would make the file unreadable.
TEST(Recorder, AReadBeyondTheFormatStopsTheRecordingWhole) {
    Folder f;
    player_files::Recorder r;
    ASSERT_TRUE(r.openFile(f.file("long.keys")));
    r.header("1", 3);
    r.key(key_files::kMaxScriptRead, 13);
    EXPECT_TRUE(r.recording());
    r.key(key_files::kMaxScriptRead + 1, 6);
    EXPECT_FALSE(r.recording());
    r.end(key_files::kMaxScriptRead + 2, key_files::Ending{}, true, false);
    ASSERT_EQ(r.warnings().size(), 1u);
    EXPECT_NE(r.warnings()[0].find("past read 999999999"), std::string::npos) << r.warnings()[0];
    const key_files::KeyScript script = key_files::parseKeyScript(readFile(f.file("long.keys")));
    ASSERT_EQ(script.badLine, 0) << script.error;
    ASSERT_EQ(script.events.size(), 1u);
    EXPECT_EQ(script.events[0].read, key_files::kMaxScriptRead);
    EXPECT_FALSE(script.end);
}

// A relative path in a working folder that was removed is refused in one
// line, not thrown out of the program.
TEST(Recorder, ARelativePathInARemovedFolderIsRefused) {
    Folder f;
    char home[4096];
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    const std::string gone = f.file("gone");
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    const std::string why = player_files::recordTargetProblem("game.keys", std::nullopt);
    player_files::Recorder r;
    const bool opened = r.openFile("game.keys");
    ASSERT_EQ(chdir(home), 0);
    EXPECT_EQ(why.rfind("cannot record to \"game.keys\": the working folder cannot be found", 0), 0u) << why;
    EXPECT_FALSE(opened);
}

// tenlanes --resume takes the game the closing line offered: the newest
// that can be gone on with and whose first wave began, not a newer one quit
// before its first wave.
TEST(Recorder, ResumeTakesTheNewestGameThatBegan) {
    Folder f;
    const std::string folder = f.file("tenlanes/recordings");
    ASSERT_EQ(player_files::makeFolders(folder), "");
    const std::string begun = folder + "/2026-01-01T000000Z.keys";
    const std::string notBegun = folder + "/2026-01-01T000100Z.keys";
    {
        player_files::Recorder a;
        ASSERT_TRUE(a.openFile(begun));
        a.header("1", 11);
        a.end(400, key_files::Ending{}, true, false);
        player_files::Recorder b;
        ASSERT_TRUE(b.openFile(notBegun));
        b.header("1", 22);
        b.end(40, key_files::Ending{}, false, false);
    }
    const timespec older[2] = {{1000, 0}, {1000, 0}}, newer[2] = {{2000, 0}, {2000, 0}};
    utimensat(AT_FDCWD, begun.c_str(), older, 0);
    utimensat(AT_FDCWD, notBegun.c_str(), newer, 0);
    EXPECT_EQ(key_files::parseKeyScript(readFile(notBegun)).badLine, 0);

    const char* was = std::getenv("XDG_STATE_HOME");
    const std::string saved = was != nullptr ? was : "";
    setenv("XDG_STATE_HOME", f.path.c_str(), 1);
    app::Options options;
    options.mode = app::Mode::Resume;
    const app::PlanResult newest = app::planRun(options, 0);
    options.recordingPath = notBegun;
    const app::PlanResult named = app::planRun(options, 0);
    if (was != nullptr)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");

    ASSERT_EQ(newest.error, "");
    EXPECT_EQ(newest.plan.recordingPath, begun);
    EXPECT_EQ(newest.plan.seed, 11u);
    // Named, it is gone on with all the same.
    ASSERT_EQ(named.error, "");
    EXPECT_EQ(named.plan.seed, 22u);
}

}  // namespace
