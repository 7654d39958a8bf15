/*
 * Breaks text into lines greedily, one word at a time, always adding to the last line. With width
 * 10, "Make the window" gives "Make the" (4 + 1 + 3 = 8 fits) and "window" (8 + 1 + 6 = 15 does
 * not). Empty text gives one empty line.
 */
#include "screens/wrap.h"

namespace screens {

std::vector<std::string> wrapWords(std::string_view text, int width) {
    const std::size_t most = width > 0 ? static_cast<std::size_t>(width) : 1;
    std::vector<std::string> lines(1);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > most)
            lines.emplace_back();
        else if (!lines.back().empty())
            lines.back() += ' ';
        for (char c : word) {
            // Reached only by a word longer than a whole line, which is cut at the width.
            if (lines.back().size() == most) lines.emplace_back();
            lines.back() += c;
        }
        start = end + 1;
    }
    return lines;
}

}  // namespace screens
