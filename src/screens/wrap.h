// Text broken into lines between words, for screens and usage texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace screens {

// The words of `text` (split at single blanks) in lines of at most `width`
// characters, as many to a line as fit; a word longer than a line runs on
// over the next ones.
std::vector<std::string> wrapWords(std::string_view text, int width);

}  // namespace screens
