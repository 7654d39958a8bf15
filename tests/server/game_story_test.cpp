// What the replay keeps of a game for its page: the story of the recordings
// the tests keep is the game the verdict scored, wave after wave, every life
// lost in a lane; a long game's story is merged within its bound; and the
// line that carries it from the replay's child is read back whole or not at
// all.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "server/game_story.h"
#include "server/verify.h"

namespace {

std::string recordingText(const std::string& name) {
    std::ifstream in(std::string(TENLANES_RECORDINGS_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int lost(const server::StoryRow& row) { return std::accumulate(row.livesLost.begin(), row.livesLost.end(), 0); }

TEST(GameStory, TellsTheScoredGameWaveByWaveAndWhereEachLifeWasLost) {
    int livesLostInAll = 0;
    for (const char* name : {"walls.keys", "every-kind.keys", "lost-twice.keys"}) {
        SCOPED_TRACE(name);
        const server::Verdict v = server::verifyRecording(recordingText(name));
        ASSERT_TRUE(v.accepted) << v.reason;
        const auto& rows = v.story.rows;
        ASSERT_FALSE(rows.empty());
        // A new game's stocks when its first wave begins.
        EXPECT_EQ(rows.front().first, 1);
        EXPECT_EQ(rows.front().start.lives, 30);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            const server::StoryRow& r = rows[i];
            EXPECT_EQ(r.first, r.last) << "a short game's waves are each a row";
            // Only breaches cost lives, and each is found in its lane.
            EXPECT_EQ(r.start.lives - r.end.lives, lost(r));
            EXPECT_GT(r.mostOnField, 0);
            if (i + 1 < rows.size()) {
                EXPECT_EQ(r.ended, server::WaveEnd::Cleared);
                EXPECT_EQ(rows[i + 1].first, r.last + 1);
                EXPECT_EQ(rows[i + 1].start.lives, r.end.lives);
                // A cleared wave pays 80 of each.
                EXPECT_GE(r.end.gold, 80);
            }
            livesLostInAll += lost(r);
        }
        // The last row is the verdict's wave: the one lost, or in play; or
        // the one before, cleared, when the next had not begun.
        const server::StoryRow& last = rows.back();
        if (last.ended == server::WaveEnd::Cleared)
            EXPECT_EQ(last.last + 1, v.waves);
        else
            EXPECT_EQ(last.last, v.waves);
        if (std::string(name) == "lost-twice.keys") {
            EXPECT_EQ(last.ended, server::WaveEnd::Lost);
            EXPECT_LE(last.end.lives, 0);
        }
        // The child's line carries the same story.
        const auto back = server::parseStoryLine(server::storyLine(v.story));
        ASSERT_TRUE(back);
        EXPECT_EQ(server::storyLine(*back), server::storyLine(v.story));
    }
    EXPECT_GT(livesLostInAll, 0) << "the recordings lose lives somewhere";
}

TEST(GameStory, ALongGameIsMergedWithinItsBoundKeepingItsTotals) {
    std::vector<server::StoryRow> rows;
    for (int wave = 1; wave <= 450; ++wave) {
        server::StoryRow r;
        r.first = r.last = wave;
        r.start = {wave, wave, 500 - wave};
        r.end = {wave + 1, wave + 1, 500 - wave - 1};
        r.mostOnField = wave % 37;
        r.livesLost[wave % server::kStoryLanes] = 1;
        r.ended = wave == 450 ? server::WaveEnd::Lost : server::WaveEnd::Cleared;
        rows.push_back(r);
    }
    const auto merged = server::withinBound(rows);
    ASSERT_LE(merged.size(), server::kMaxStoryRows);
    ASSERT_EQ(merged.size(), 150u);  // three waves a row
    int lives = 0, most = 0;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        EXPECT_EQ(merged[i].first, static_cast<int>(3 * i + 1));
        EXPECT_EQ(merged[i].last, static_cast<int>(3 * i + 3));
        EXPECT_EQ(merged[i].start.lives, 500 - merged[i].first);
        EXPECT_EQ(merged[i].end.lives, 500 - merged[i].last - 1);
        lives += lost(merged[i]);
        most = std::max(most, merged[i].mostOnField);
    }
    EXPECT_EQ(lives, 450);
    EXPECT_EQ(most, 36);
    EXPECT_EQ(merged.back().ended, server::WaveEnd::Lost);
    server::GameStory story{merged};
    EXPECT_TRUE(server::parseStoryLine(server::storyLine(story)));
    // Rows past the bound are never read.
    server::GameStory tooLong{std::vector<server::StoryRow>(server::kMaxStoryRows + 1, merged.front())};
    EXPECT_FALSE(server::parseStoryLine(server::storyLine(tooLong)));
}

TEST(GameStory, OnlyAWholeLineWithinTheBoundsIsRead) {
    const std::string row = "1 1 700 700 30 780 780 28 20 0 0 1 0 0 0 0 0 0 1 0";
    ASSERT_TRUE(server::parseStoryLine("story 1 " + row + "\n"));
    EXPECT_TRUE(server::parseStoryLine("story 0"));
    for (const std::string& bad : std::vector<std::string>{
             "", "story", "story ", "story 0 ", "story 1", "story -1", "story 2 " + row, "story 1 " + row + " 5",
             "story 1 " + row + " ", "STORY 1 " + row, "story 1  " + row, "story 1 x" + row,
             "story 1 0 1 700 700 30 780 780 28 20 0 0 1 0 0 0 0 0 0 1 0",   // no wave 0
             "story 1 2 1 700 700 30 780 780 28 20 0 0 1 0 0 0 0 0 0 1 0",   // its last before its first
             "story 1 1 1 700 700 30 780 780 28 20 3 0 1 0 0 0 0 0 0 1 0",   // no such end
             "story 1 1 1 700 700 30 780 780 28 20 0 0 -1 0 0 0 0 0 0 1 0",  // a life found
             "story 1 1 1 700 700 30 780 780 28 20 0 0 1 0 0 0 0 0 0 1 99999999999"})
        EXPECT_FALSE(server::parseStoryLine(bad)) << bad;
}

}  // namespace
