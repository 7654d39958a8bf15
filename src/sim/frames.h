// Printing the pictures the game shows, one frame at a time:
//
//   frame F tick T read R
//   25 lines of 80 characters: the characters of rows 0..24
//   25 lines of 80 characters: their attributes, '0'..'6' for colour pair
//   0..6, 'a'..'g' for the same pairs in bold
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/terminal.h"

namespace sim {

class FramePrinter {
public:
    explicit FramePrinter(std::FILE* out);
    // Prints the headless screen as it is now, as the next frame.
    void print(std::int64_t tick, long read);

private:
    // Room for the header line: three numbers of at most 20 digits and words.
    static constexpr int kHeaderRoom = 96;

    std::FILE* out_;
    std::uint64_t frames_ = 0;
    std::array<char, kHeaderRoom + 2 * platform::kScreenRows * (platform::kScreenCols + 1)> buffer_;
};

}  // namespace sim
