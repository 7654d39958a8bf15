#include "key_files/live_lines.h"

#include <utility>

namespace key_files {

std::string LiveLines::broken(long number, std::string_view why) {
    over();
    return "line " + std::to_string(number) + " of the game " + std::string(why);
}

std::string LiveLines::line(long number, std::string_view text) {
    if (over_) return {};
    if (number <= lastLine_) return {};
    // Every blank line in between is a byte of the game's bound, so that a
    // number far ahead is refused before any of them is read.
    const auto blanks = static_cast<std::size_t>(number - lastLine_ - 1);
    if (blanks > kMaxLiveGameBytes || bytes_ + blanks + text.size() + 1 > kMaxLiveGameBytes)
        return broken(number, "goes past " + std::string(protocol::kMaxGame.words) + ", more than a live game may be");
    if (text.find_first_of("\r\n") != std::string_view::npos) return broken(number, "holds a line end");
    // A blank line may come anywhere, and leaves the reader as it was.
    KeyScript read;
    if (const std::string why = readNextLine(sofar_, text, &read); !why.empty())
        return broken(number, "is not a recording's: " + why);
    lastLine_ = number;
    bytes_ += blanks + text.size() + 1;
    for (const platform::KeyEvent& key : read.events) recording_.addKey(key);
    arrived_.insert(arrived_.end(), read.checks.begin(), read.checks.end());
    if (read.end) {
        recording_.ended(read.end->read);
        over_ = true;
        endLineCame_ = true;
    }
    return {};
}

void LiveLines::over() {
    over_ = true;
    recording_.broken();
}

void LiveLines::takeChecks(std::int64_t ticks) {
    for (const Check& check : std::exchange(arrived_, {}))
        if (check.tick >= ticks) checks_.push_back(check);
}

bool LiveLines::checkCameFor(std::int64_t tick) const {
    if (over_) return true;
    for (const Check& check : arrived_)
        if (check.tick >= tick) return true;
    return !checks_.empty() && checks_.back().tick >= tick;
}

}  // namespace key_files
