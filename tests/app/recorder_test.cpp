#include "app/recorder.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "temp_folder.h"

#include "key_files/key_script.h"

namespace {

using Folder = apptest::TempFolder;
using apptest::readFile;

std::uint64_t fixedDigest() { return 0x1234abcdull; }

TEST(Recorder, WritesARecordingThatReadsBack) {
    Folder f;
    const std::string folder = f.path + "/state/recordings";
    app::Recorder r;
    ASSERT_TRUE(r.openInFolder(folder));
    r.header("9.9.9", 31337);
    r.key(3, 6);
    for (std::int64_t tick = 1; tick <= 2500; ++tick) r.tickDone(tick, fixedDigest);
    r.key(2600, 13);
    r.end(2601, "signal SIGTERM");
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
    EXPECT_EQ(script.checks[1].digest, 0x1234abcdull);
    EXPECT_EQ(script.end->how, "signal SIGTERM");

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

    app::Recorder a, b;
    ASSERT_TRUE(a.openInFolder(f.path));
    ASSERT_TRUE(b.openInFolder(f.path));  // the same second: another name
    EXPECT_NE(a.path(), b.path());
    const std::vector<std::string> names = app::recordingsIn(f.path);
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
    app::Recorder noFolder;
    EXPECT_FALSE(noFolder.openInFolder(f.path + "/plain/recordings"));
    EXPECT_FALSE(noFolder.recording());
    ASSERT_EQ(noFolder.warnings().size(), 1u);
    EXPECT_EQ(noFolder.warnings()[0].rfind("tenlanes: this game is not recorded: ", 0), 0u);
    noFolder.key(1, 2);  // nothing to write to, and no harm

    // A full disk: the recording stops with one warning, the game goes on.
    app::Recorder full;
    ASSERT_TRUE(full.openFile("/dev/full"));
    full.header("1", 1);
    full.key(1, 13);
    EXPECT_FALSE(full.recording());
    ASSERT_EQ(full.warnings().size(), 1u);
    EXPECT_NE(full.warnings()[0].find("stopped early: No space left on device"), std::string::npos);
}

}  // namespace
