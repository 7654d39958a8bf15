// What the server's replay saw of the game it scored, wave by wave: the gold,
// wood and lives at each wave's start and end, the most enemies on the field
// at once, and in which lane each life was lost. The replay keeps it
// (StoryRecorder, fed after every tick; it reads the record, never changes
// it), the child writes it as one line after its verdict, and the server
// keeps it with the game, so that a game's page draws it without a replay.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/main_loop.h"

namespace server {

// Lanes are the field's odd rows, 1 to 19: lane 1 is the top one.
inline constexpr int kStoryLanes = 10;
// A story holds at most this many rows: a longer game's waves are merged,
// neighbours together, so that each row covers as many waves as it must.
inline constexpr std::size_t kMaxStoryRows = 200;

struct StoryStocks {
    int gold = 0;
    int wood = 0;
    int lives = 0;
};

// How the last wave of a row ended.
enum class WaveEnd { Cleared = 0, Lost = 1, Playing = 2 };

struct StoryRow {
    int first = 0, last = 0;  // the waves it covers (one, unless merged)
    StoryStocks start, end;   // before the first wave's first tick; after the last's end
    int mostOnField = 0;      // enemies on the field at once, at most
    std::array<int, kStoryLanes> livesLost{};
    WaveEnd ended = WaveEnd::Playing;
};

struct GameStory {
    std::vector<StoryRow> rows;
};

// Watches a replay tick by tick, and tells the story of the game that
// scored: the one in play if its first wave began, else the last one lost.
class StoryRecorder {
public:
    StoryRecorder();
    void afterTick(const TickResult& tick);
    GameStory story(bool gameInPlayScores) const;

private:
    StoryStocks seen_;  // as the last tick left them
    int wave_ = 0;
    bool started_ = false;
    std::vector<StoryRow> inPlay_, lastLost_;
    // The enemies that may walk off the field in the next tick: those on
    // its first column.
    std::vector<int> atEdge_;
};

// The rows merged, neighbours together, into at most kMaxStoryRows.
std::vector<StoryRow> withinBound(const std::vector<StoryRow>& rows);

// The row count, then 20 numbers a row; a line of its own after the verdict.
std::string storyLine(const GameStory& story);
// Nothing unless it is such a line within the bounds.
std::optional<GameStory> parseStoryLine(std::string_view line);

// {"rows":[{"first":1,"last":1,"start":{"gold":G,"wood":W,"lives":L},"end":{...},
// "mostOnField":N,"livesLost":[10 numbers],"ended":"cleared"|"lost"|"playing"},...]}
std::string storyJson(const GameStory& story);

}  // namespace server
