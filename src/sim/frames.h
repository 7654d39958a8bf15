// Printing the pictures the game shows, one frame at a time:
//
//   frame F tick T read R
//   25 lines of 80 characters: the characters of rows 0..24
//   25 lines of 80 characters: their attributes, '0'..'6' for colour pair
//   0..6, 'a'..'g' for the same pairs in bold
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace sim {

class FramePrinter {
public:
    explicit FramePrinter(std::FILE* out);
    // Adds the headless screen as it is now, as the next frame.
    void print(std::int64_t tick, long read);
    // Writes out the frames added so far; call before anything else is
    // written to the same file.
    void flush();

private:
    std::FILE* out_;
    std::uint64_t frames_ = 0;
    // Frames gather here, written straight from the screen, and go out many
    // at a time.
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

}  // namespace sim
