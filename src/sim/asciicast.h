// A game as an asciicast (version 2): the pictures the terminal would show,
// each at the moment of the game's own clock at which it was shown, so that
// a finished game plays back at the pace it was played wherever terminal
// sessions are shown. The clock is the sum of the game's sleeps (its speed
// gives each tick's time); a wait for a key takes no time.
//
//   {"version": 2, "width": 80, "height": 25, ...}    the header
//   [SECONDS, "o", "TEXT"]                               one line a picture
//
// A picture is written as the rows that changed since the one before, with
// the colours and bold of the terminal; one that changed nothing is left out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sim {

class AsciicastWriter {
public:
    AsciicastWriter(std::FILE* out, std::uint32_t seed);
    // Adds the headless screen as it is now, shown at the game's clock.
    void frame();
    // Ends the cast: the terminal's modes back as they were.
    void finish();

private:
    void event(std::int64_t ms, const std::string& text);
    std::FILE* out_;
    bool first_ = true;
    // The picture last written, as characters and attribute codes.
    std::vector<std::string> text_;
    std::vector<std::string> attributes_;
    std::int64_t lastMs_ = 0;
};

}  // namespace sim
