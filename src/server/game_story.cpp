/*
 * Follows the global game tick by tick and keeps one row for each wave, then carries the rows as a
 * line of text or as JSON. The recorder works by comparing the game with what it remembered after
 * the tick before, so it has to be made before the first tick of interest and called after each
 * one. Rows gather for the game in play and move aside when that game is lost; story() picks one
 * of the two sets and shortens it. storyLine and parseStoryLine share one order of numbers and
 * must change together.
 */
#include "server/game_story.h"

#include <algorithm>
#include <charconv>

#include "state/state.h"

namespace server {
namespace {

// Two wave numbers, two stocks of three, the most on the field and the ending make ten; the lives
// lost by lane follow from index 10.
constexpr int kNumbersPerRow = 20;

StoryStocks stocksNow() { return {game.gold, game.wood, game.lives}; }

}  // namespace

std::vector<StoryRow> withinBound(const std::vector<StoryRow>& rows) {
    if (rows.size() <= kMaxStoryRows) return rows;
    // Rounded up, so that the merged rows never exceed the bound. Were the bound 100, 250 rows
    // would go in groups of 3 and leave 84, the last holding a single row.
    const std::size_t group = (rows.size() + kMaxStoryRows - 1) / kMaxStoryRows;
    std::vector<StoryRow> merged;
    for (std::size_t at = 0; at < rows.size(); at += group) {
        StoryRow row = rows[at];
        for (std::size_t i = at + 1; i < std::min(at + group, rows.size()); ++i) {
            const StoryRow& next = rows[i];
            // The merged row keeps its first wave and starting stocks from the group's first row
            // and takes its last wave, stocks and ending from the latest. Lives lost add up, while
            // the most on the field is a peak and takes the larger.
            row.last = next.last;
            row.end = next.end;
            row.ended = next.ended;
            row.mostOnField = std::max(row.mostOnField, next.mostOnField);
            for (int lane = 0; lane < kStoryLanes; ++lane) row.livesLost[lane] += next.livesLost[lane];
        }
        merged.push_back(row);
    }
    return merged;
}

namespace {

const char* endName(WaveEnd end) {
    switch (end) {
        case WaveEnd::Cleared: return "cleared";
        case WaveEnd::Lost: return "lost";
        case WaveEnd::Playing: break;
    }
    return "playing";
}

}  // namespace

StoryRecorder::StoryRecorder() : seen_(stocksNow()), wave_(game.wave), started_(game.waveStarted != 0) {}

void StoryRecorder::afterTick(const TickResult& tick) {
    if (tick.lostGameWaves) {
        // The defeat check came first in the tick: the lost game stood as the
        // tick before left it, and a new one is in play.
        if (!inPlay_.empty() && inPlay_.back().ended == WaveEnd::Playing) {
            // The globals already belong to the new game here, so the remembered stocks are used.
            inPlay_.back().end = seen_;
            inPlay_.back().ended = WaveEnd::Lost;
        }
        lastLost_ = std::move(inPlay_);
        // A moved-from vector has no promised contents, so it is emptied before new rows go in.
        // The slots in atEdge_ belong to the lost game and must go too.
        inPlay_.clear();
        atEdge_.clear();
        started_ = false;
    } else if (game.wave != wave_ && !inPlay_.empty() && inPlay_.back().ended == WaveEnd::Playing) {
        inPlay_.back().end = stocksNow();
        inPlay_.back().ended = WaveEnd::Cleared;
    }
    // Only the change from not started to started opens a row. Its starting stocks are those of
    // the tick before, so what this tick changed falls within the wave.
    if (!started_ && game.waveStarted) {
        StoryRow row;
        row.first = row.last = game.wave;
        row.start = seen_;
        inPlay_.push_back(row);
    }
    // Only a breach costs a life: an enemy that stood on the first column
    // and has left the field back at its gate, where a killed one stays put.
    if (game.lives < seen_.lives && !tick.lostGameWaves && !inPlay_.empty()) {
        // The slots were noted at the end of the last tick, so this must come before the list is
        // rebuilt below.
        for (const int slot : atEdge_) {
            const Enemy& e = game.enemies[slot];
            // Two screen rows make a lane: row 1 falls in lane 0 and row 5 in lane 2. The bounds
            // in the condition keep the index inside livesLost.
            if (!e.onField && !e.inWave && e.col == 39 && e.row >= 1 && e.row < 2 * kStoryLanes)
                ++inPlay_.back().livesLost[e.row / 2];
        }
    }
    atEdge_.clear();
    if (game.waveStarted) {
        int onField = 0;
        for (int i = 0; i < game.rosterSize; ++i) {
            const Enemy& e = game.enemies[i];
            if (!e.inWave || !e.onField) continue;
            ++onField;
            if (e.col == 0) atEdge_.push_back(i);
        }
        if (!inPlay_.empty()) inPlay_.back().mostOnField = std::max(inPlay_.back().mostOnField, onField);
    }
    // Remembered last, since everything above compares the game with the values of the tick
    // before.
    seen_ = stocksNow();
    wave_ = game.wave;
    started_ = game.waveStarted != 0;
}

GameStory StoryRecorder::story(bool gameInPlayScores) const {
    GameStory story;
    // Works on a copy, so the recorder can go on afterwards. Merging keeps the ending of the
    // latest row, so a wave still open is still the last one here.
    story.rows = withinBound(gameInPlayScores ? inPlay_ : lastLost_);
    if (gameInPlayScores && !story.rows.empty() && story.rows.back().ended == WaveEnd::Playing) {
        story.rows.back().end = seen_;
        // Its lives gone, the game was lost in a tick the recording ended in
        // (at the message that says so).
        if (seen_.lives <= 0) story.rows.back().ended = WaveEnd::Lost;
    }
    return story;
}

std::string storyLine(const GameStory& story) {
    std::string line = "story " + std::to_string(story.rows.size());
    const auto put = [&](int n) { line += ' ' + std::to_string(n); };
    for (const StoryRow& r : story.rows) {
        put(r.first);
        put(r.last);
        for (const StoryStocks& s : {r.start, r.end}) {
            put(s.gold);
            put(s.wood);
            put(s.lives);
        }
        put(r.mostOnField);
        put(static_cast<int>(r.ended));
        for (const int lost : r.livesLost) put(lost);
    }
    return line + "\n";
}

std::optional<GameStory> parseStoryLine(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    constexpr std::string_view kStory = "story ";
    if (!line.starts_with(kStory)) return std::nullopt;
    line.remove_prefix(kStory.size());
    // Whole numbers one space apart, with a sign only where lives go below 0.
    const auto next = [&](int& out) {
        const char* end = line.data() + line.size();
        const auto [at, error] = std::from_chars(line.data(), end, out);
        if (error != std::errc() || at == line.data()) return false;
        line.remove_prefix(static_cast<std::size_t>(at - line.data()));
        if (line.starts_with(' ')) {
            line.remove_prefix(1);
            return !line.empty();
        }
        return line.empty();
    };
    int count = 0;
    // The count is held to the bound before any row is read, so a line cannot ask for more rows
    // than a story may have.
    if (!next(count) || count < 0 || static_cast<std::size_t>(count) > kMaxStoryRows) return std::nullopt;
    GameStory story;
    for (int i = 0; i < count; ++i) {
        int n[kNumbersPerRow];
        for (int& x : n)
            if (!next(x)) return std::nullopt;
        StoryRow r;
        r.first = n[0];
        r.last = n[1];
        r.start = {n[2], n[3], n[4]};
        r.end = {n[5], n[6], n[7]};
        r.mostOnField = n[8];
        // The ending is checked to be 0 to 2 before it is cast, so no row gets a value outside the
        // three endings.
        if (n[9] < 0 || n[9] > 2 || r.first < 1 || r.last < r.first || r.mostOnField < 0) return std::nullopt;
        r.ended = static_cast<WaveEnd>(n[9]);
        for (int lane = 0; lane < kStoryLanes; ++lane) {
            if (n[10 + lane] < 0) return std::nullopt;
            r.livesLost[lane] = n[10 + lane];
        }
        story.rows.push_back(r);
    }
    // Numbers beyond the stated rows make the line invalid: "story 0" is an empty story, "story 0
    // 5" is none.
    if (!line.empty()) return std::nullopt;
    return story;
}

std::string storyJson(const GameStory& story) {
    std::string json = "{\"rows\":[";
    const auto stocks = [](const StoryStocks& s) {
        return "{\"gold\":" + std::to_string(s.gold) + ",\"wood\":" + std::to_string(s.wood) +
               ",\"lives\":" + std::to_string(s.lives) + "}";
    };
    for (const StoryRow& r : story.rows) {
        // Only the first row finds the opening bracket at the end; later ones follow a closing
        // brace and need the comma.
        if (json.back() != '[') json += ',';
        json += "{\"first\":" + std::to_string(r.first) + ",\"last\":" + std::to_string(r.last) +
                ",\"start\":" + stocks(r.start) + ",\"end\":" + stocks(r.end) +
                ",\"mostOnField\":" + std::to_string(r.mostOnField) + ",\"livesLost\":[";
        for (int lane = 0; lane < kStoryLanes; ++lane) json += (lane ? "," : "") + std::to_string(r.livesLost[lane]);
        json += std::string("],\"ended\":\"") + endName(r.ended) + "\"}";
    }
    return json + "]}";
}

}  // namespace server
