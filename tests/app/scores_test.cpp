#include "player_files/scores.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

using Folder = apptest::TempFolder;
using apptest::readFile;

player_files::Score game(int waves, const std::string& ended = "2026-12-16T10:00:00Z") {
    return {waves, ended, 7, "/tmp/some recording.keys"};
}

TEST(Scores, TheTenBestAreKeptBestFirst) {
    Folder f;
    const int waves[] = {3, 12, 7, 1, 7, 30, 2, 9, 4, 5, 6, 8};
    for (int i = 0; i < 12; ++i) {
        const std::string when = "2026-12-16T10:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "Z";
        const player_files::ScoreTable t = player_files::addScore(f.path, game(waves[i], when));
        EXPECT_TRUE(t.ok);
        EXPECT_TRUE(t.warnings.empty());
    }
    const player_files::ScoreTable t = player_files::readScores(f.path);
    ASSERT_TRUE(t.ok);
    std::vector<int> kept;
    for (const player_files::Score& s : t.scores) kept.push_back(s.waves);
    EXPECT_EQ(kept, (std::vector<int>{30, 12, 9, 8, 7, 7, 6, 5, 4, 3}));
    // Of two games with as many waves, the earlier one ranks first.
    EXPECT_EQ(t.scores[4].ended, "2026-12-16T10:00:02Z");
    EXPECT_EQ(t.scores[0].recording, "/tmp/some recording.keys");
    // Only the player may read it.
    struct stat st;
    ASSERT_EQ(stat(f.file("scores").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(player_files::formatScores(t.scores).find(" 1     30  2026-12-16T10:00:05Z     7  /tmp/some"),
              std::string::npos)
        << player_files::formatScores(t.scores);
}

// Two programs that end at the same moment both land in the table.
// --scores fits an 80-column terminal: a recording in the recordings folder
// goes by its file name, one elsewhere by its whole path, and each column is
// as wide as its widest entry.
TEST(Scores, TheTableFitsEightyColumns) {
    const std::string folder = "/home/a-player-with-a-long-name/.local/state/tenlanes/recordings";
    const std::vector<player_files::Score> scores = {
        {123456, "2026-12-16T10:00:05Z", 4294967295u, folder + "/2026-12-16T100005Z-12.keys"},
        {7, "2026-12-16T11:00:00Z", 5, "/tmp/kept.keys"},
        {3, "2026-12-16T12:00:00Z", 6, folder + "/old/2026-12-16T120000Z.keys"},
        {2, "2026-12-16T13:00:00Z", 8, "-"},
    };
    const std::string text = player_files::formatScores(scores, folder);
    EXPECT_EQ(text,
              " #   waves  ended (UTC)                 seed  recording\n"
              " 1  123456  2026-12-16T10:00:05Z  4294967295  2026-12-16T100005Z-12.keys\n"
              " 2       7  2026-12-16T11:00:00Z           5  /tmp/kept.keys\n"
              " 3       3  2026-12-16T12:00:00Z           6  " + folder + "/old/2026-12-16T120000Z.keys\n"
              " 4       2  2026-12-16T13:00:00Z           8  -\n");
    // The narrowest numbers keep the headings' widths.
    EXPECT_EQ(player_files::formatScores({{1, "2026-12-16T10:00:05Z", 5, folder + "/a.keys"}}, folder),
              " #  waves  ended (UTC)           seed  recording\n"
              " 1      1  2026-12-16T10:00:05Z     5  a.keys\n");
}

TEST(Scores, GamesEndingAtOnceAllCount) {
    Folder f;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < 4; ++child) {
        pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            char c;
            if (read(go[0], &c, 1) != 0) _exit(3);  // all start when the pipe closes
            // Four programs, two games each: eight games, all within the ten kept.
            for (int n = 0; n < 2; ++n)
                if (!player_files::addScore(f.path, game(100 + child * 10 + n)).ok) _exit(1);
            _exit(0);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const player_files::ScoreTable t = player_files::readScores(f.path);
    EXPECT_EQ(t.scores.size(), 8u);
}

// A resumed game takes the place of the entry its first run left: the newest
// entry of that seed and recording file with the waves it was left at.
TEST(Scores, AResumedGameTakesThePlaceOfItsEarlierEntry) {
    Folder f;
    const std::string old = f.file("old.keys"), other = f.file("other.keys");
    std::ofstream(old) << "seed 7\n";
    std::ofstream(other) << "seed 7\n";
    ASSERT_EQ(symlink(old.c_str(), f.file("link.keys").c_str()), 0);
    const std::vector<player_files::Score> table = {
        // Best first, as the table keeps them.
        {8, "2026-12-16T10:01:00Z", 7, old},    // lost in the first run
        {8, "2026-12-16T10:05:00Z", 7, old},    // the game the first run was quit in
        {8, "2026-12-16T10:06:00Z", 7, other},  // another run of the same seed
        {8, "2026-12-16T10:07:00Z", 9, old},    // another seed
        {5, "2026-12-16T10:00:00Z", 7, old},    // lost in the first run too
    };
    struct Case {
        const char* what;
        player_files::ContinuedGame continued;
        int dropped;  // the entry of `table` that goes, -1 for none
    };
    const Case cases[] = {
        {"the same file", {old, 7, 8, 8}, 1},
        {"another name of it, waves in range", {f.file("link.keys"), 7, 7, 8}, 1},
        {"no entry of those waves left", {old, 7, 9, 10}, -1},
        {"another seed's recording", {other, 9, 8, 8}, -1},
        {"a file of no entry", {f.file("new.keys"), 7, 8, 8}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder scores;
        for (const player_files::Score& s : table) player_files::addScore(scores.path, s);
        const player_files::Score resumed{12, "2026-12-16T11:00:00Z", 7, f.file("new.keys")};
        const player_files::ScoreTable t = player_files::addScore(scores.path, resumed, c.continued);
        ASSERT_TRUE(t.ok);
        std::vector<std::string> expected = {resumed.ended};
        for (int i = 0; i < static_cast<int>(table.size()); ++i)
            if (i != c.dropped) expected.push_back(table[i].ended);
        std::vector<std::string> kept;
        for (const player_files::Score& s : player_files::readScores(scores.path).scores) kept.push_back(s.ended);
        EXPECT_EQ(kept, expected);
    }
}

TEST(Scores, AFileThatIsNotATableIsMovedAsideAndANewOneBegins) {
    const std::string bad[] = {
        "12\t2026-12-16T10:00:00Z\t7\n",                      // a field missing
        "x\t2026-12-16T10:00:00Z\t7\tr\n",                    // waves not a number
        "0\t2026-12-16T10:00:00Z\t7\tr\n",                    // no game lasts no wave
        "5\t2026-12-16 10:00:00\t7\tr\n",                     // not our date
        "5\t2026-12-16T10:00:00Z\t-7\tr\n",                   // a signed seed
        "5\t2026-12-16T10:00:00Z\t7\tr\x1b[2J\n",             // escape codes in a name
        "5\t2026-12-16T10:00:00Z\t7\tr\\q\n",                 // an escape the table never writes
        "5\t2026-12-16T10:00:00Z\t7\tr\\x1\n",                // a cut escape
        std::string("\0\0\0garbage", 10),
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(testing::PrintToString(text));
        Folder f;
        std::ofstream(f.file("scores"), std::ios::binary) << "4\t2026-12-15T09:00:00Z\t3\t-\n" << text;
        const player_files::ScoreTable t = player_files::addScore(f.path, game(6));
        EXPECT_TRUE(t.ok);
        ASSERT_EQ(t.warnings.size(), 1u);
        EXPECT_NE(t.warnings[0].find("was not a score table (line 2)"), std::string::npos) << t.warnings[0];
        EXPECT_NE(t.warnings[0].find("scores.bad"), std::string::npos);
        ASSERT_EQ(t.scores.size(), 1u);
        EXPECT_EQ(t.scores[0].waves, 6);
        EXPECT_EQ(readFile(f.file("scores.bad")), "4\t2026-12-15T09:00:00Z\t3\t-\n" + text);

        // A second bad table does not take the first one's place aside.
        std::ofstream(f.file("scores"), std::ios::binary) << text;
        EXPECT_EQ(player_files::addScore(f.path, game(2)).warnings.size(), 1u);
        EXPECT_EQ(readFile(f.file("scores.bad.2")), text);
    }
}

TEST(Scores, AFolderThatCannotBeWrittenLeavesAWarning) {
    // Root writes through a read-only folder's mode, so the folder here sits
    // under a plain file, which no one can make a folder in.
    Folder f;
    std::ofstream(f.file("plain")) << "x";
    const player_files::ScoreTable t = player_files::addScore(f.file("plain") + "/tenlanes", game(4));
    EXPECT_FALSE(t.ok);
    ASSERT_EQ(t.warnings.size(), 1u);
    EXPECT_EQ(t.warnings[0].rfind("tenlanes: cannot keep the score in ", 0), 0u) << t.warnings[0];
    ASSERT_EQ(t.scores.size(), 1u);  // the game itself is still known
    EXPECT_FALSE(player_files::readScores(f.file("plain") + "/tenlanes").ok);
}

// Any path, control bytes and all, goes into the table and reads back as it
// was; a table saved with CR LF line ends reads as it is.
TEST(Scores, EveryPathReadsBackAsItWas) {
    Folder f;
    const std::string paths[] = {"/a\tb", "/c\nd\r", "/e\\x1b", std::string("/f\x1b\x7f\xc2\x9b", 7), "/g h"};
    int waves = 1;
    for (const std::string& path : paths) player_files::addScore(f.path, {waves++, "2026-12-16T10:00:00Z", 7, path});
    const player_files::ScoreTable t = player_files::readScores(f.path);
    ASSERT_TRUE(t.ok) << testing::PrintToString(t.warnings);
    std::vector<std::string> read;
    for (const player_files::Score& s : t.scores) read.insert(read.begin(), s.recording);
    EXPECT_EQ(read, std::vector<std::string>(std::begin(paths), std::end(paths)));

    std::ofstream(f.file("scores"), std::ios::binary)
        << "# tenlanes scores\r\n12\t2026-12-16T10:00:00Z\t7\t/x.keys\r\n";
    const player_files::ScoreTable crlf = player_files::readScores(f.path);
    ASSERT_TRUE(crlf.ok);
    ASSERT_EQ(crlf.scores.size(), 1u);
    EXPECT_EQ(crlf.scores[0].recording, "/x.keys");
}

TEST(Scores, NoTableYet) {
    Folder f;
    const player_files::ScoreTable t = player_files::readScores(f.path);
    EXPECT_TRUE(t.ok);
    EXPECT_TRUE(t.scores.empty());
    EXPECT_EQ(player_files::formatScores(t.scores), "No games scored yet.\n");
}

}  // namespace
