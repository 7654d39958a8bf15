/*
 * Turns the headless screen into terminal output, one JSON line for each picture that differs from
 * the last. The constructor writes the header, so it comes before any event; frame() compares each
 * row with the copy kept from the picture before and hands the escape text of the changed rows to
 * event(), which stamps and writes it. finish() goes last, as it shows the cursor that the first
 * frame hid.
 */
#include "sim/asciicast.h"

#include "platform/headless/headless.h"
#include "platform/terminal.h"
#include "sim/json_text.h"

namespace sim {
namespace {

namespace headless = platform::headless;

// The escape sequences of a terminal that understands ECMA-48: what
// asciinema's players and every terminal emulator take.
constexpr const char* kEscape = "\x1b[";

// The select-graphic-rendition sequence for attribute code `code` (see
// headless::rowAttributes): '0'..'6' colour pair 0..6, 'a'..'g' the same in bold.
std::string renditionOf(char code) {
    // Letters sort after digits in ASCII, so one comparison finds the bold codes: 'c' is pair 2 in
    // bold, '2' the same pair plain.
    const bool bold = code >= 'a';
    const int pair = bold ? code - 'a' : code - '0';
    // The leading 0 resets the rendition, so bold or colours of the run before do not carry over.
    std::string sgr = std::string(kEscape) + "0";
    if (bold) sgr += ";1";
    if (pair > 0) {
        const headless::PairColours colours = headless::pairColours(pair);
        sgr += ';';
        sgr += std::to_string(30 + static_cast<int>(colours.fg));
        sgr += ';';
        sgr += std::to_string(40 + static_cast<int>(colours.bg));
    }
    return sgr + "m";
}

}  // namespace

AsciicastWriter::AsciicastWriter(std::FILE* out, std::uint32_t seed)
    : out_(out), text_(platform::kScreenRows), attributes_(platform::kScreenRows) {
    std::fprintf(out_,
                 "{\"version\": 2, \"width\": %d, \"height\": %d, \"title\": \"Ten Lanes, seed %u\", "
                 "\"env\": {\"TERM\": \"xterm-256color\"}}\n",
                 platform::kScreenCols, platform::kScreenRows, seed);
}

void AsciicastWriter::frame() {
    std::string out;
    if (first_) out += std::string(kEscape) + "?25l" + kEscape + "H" + kEscape + "2J";
    for (int row = 0; row < platform::kScreenRows; ++row) {
        std::string text = headless::rowText(row);
        std::string attributes = headless::rowAttributes(row);
        if (!first_ && text == text_[row] && attributes == attributes_[row]) continue;
        out += std::string(kEscape) + std::to_string(row + 1) + ";1H";
        // NUL matches no attribute code, so each row written sets its own rendition at column 0,
        // whatever the row before ended with.
        char shown = '\0';
        for (int col = 0; col < platform::kScreenCols; ++col) {
            if (attributes[col] != shown) {
                shown = attributes[col];
                out += renditionOf(shown);
            }
            out += text[col];
        }
        text_[row] = std::move(text);
        attributes_[row] = std::move(attributes);
    }
    first_ = false;
    if (out.empty()) return;
    out += std::string(kEscape) + "0m";
    event(headless::totalSleptMs(), out);
}

void AsciicastWriter::finish() {
    // The cursor below the picture and shown again, as the game leaves the
    // terminal when it ends.
    event(headless::totalSleptMs(), std::string(kEscape) + "0m" + kEscape + std::to_string(platform::kScreenRows) +
                                        ";1H" + kEscape + "?25h");
}

void AsciicastWriter::event(std::int64_t ms, const std::string& text) {
    // Times never run backwards: 1200 after 1500 is written as 1.500.
    if (ms < lastMs_) ms = lastMs_;
    lastMs_ = ms;
    std::string line;
    appendJsonString(line, text);
    // The padding keeps the fraction right: 12005 ms becomes 12.005.
    std::fprintf(out_, "[%lld.%03lld, \"o\", %s]\n", static_cast<long long>(ms / 1000),
                 static_cast<long long>(ms % 1000), line.c_str());
}

}  // namespace sim
