// The README's and the manual page's key tables say what the bindings say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "screens/bindings.h"

namespace {

using screens::KeyBinding;

// Reads a file of the source tree, whose root is compiled in as a macro. A file that cannot be
// opened gives an empty string, not an error, so it shows up later as missing rows or a section
// that is not found.
std::string fileText(const std::string& path) {
    std::ifstream in(std::string(TENLANES_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The rows of the Markdown table whose header is `header`, header and rule
// left out.
std::vector<std::string> tableRows(const std::vector<std::string>& lines, const std::string& header) {
    // The header must match the whole line, blanks included. A reworded header gives no rows, and
    // the comparison with the bindings then fails.
    auto at = std::find(lines.begin(), lines.end(), header);
    std::vector<std::string> rows;
    if (at == lines.end()) return rows;
    // The table ends at the first line that does not start with a bar, such as the blank line
    // after it.
    for (at += 2; at != lines.end() && at->rfind("|", 0) == 0; ++at) rows.push_back(*at);
    return rows;
}

// Splits a table row at its bars and trims the blanks: "| A | b c |" gives "A" and "b c". The row
// must start with a bar, which tableRows sees to. A cell is stored when its closing bar is met, so
// text after the last bar is dropped.
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::string cell;
    for (char c : row.substr(1)) {
        if (c != '|') {
            cell += c;
            continue;
        }
        // In a cell of blanks alone nothing is found and this erases it all; the next line then
        // has an empty string to trim, and the cell is kept as empty.
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        out.push_back(cell);
        cell.clear();
    }
    return out;
}

std::set<std::string> wordsOf(std::string text) {
    // The unsigned char matters: the bytes of UTF-8 text can be negative as plain char, which
    // tolower does not allow.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.insert(w);
    return words;
}

// A README row of the keyboard table, as the bindings make it: a key of one
// character in backticks, an empty cell one blank.
std::string readmeRow(const KeyBinding& b) {
    std::string keys;
    for (std::string_view k : b.keys) {
        if (!keys.empty()) keys += ", ";
        // The keys "?" and "F1" become "`?`, F1".
        keys += k.size() == 1 ? "`" + std::string(k) + "`" : std::string(k);
    }
    const std::string code = b.code == platform::kNoKey ? "none" : std::to_string(b.code);
    auto cell = [](std::string_view text) { return text.empty() ? std::string(" ") : " " + std::string(text) + " "; };
    return "|" + cell(keys) + "|" + cell(code) + "|" + cell(b.picking) + "|" + cell(b.placing) + "|" + cell(b.held) +
           "|" + cell(b.watching) + "|";
}

TEST(BindingsDocs, TheReadmeKeyboardTableIsTheBindings) {
    const std::vector<std::string> rows =
        tableRows(linesOf(fileText("README.md")), "| Keys | Code | Picking a unit | Placing a unit | Paused, or in the help | Watching a recording |");
    std::vector<std::string> expected;
    for (const KeyBinding& b : screens::keyBindings()) expected.push_back(readmeRow(b));
    // Rows are compared as whole text and in order, so a changed, added or moved binding needs the
    // same edit in the README, down to the blanks.
    EXPECT_EQ(rows, expected);
}

TEST(BindingsDocs, TheReadmePadTablesNameEveryButtonOfTheBindings) {
    const std::vector<std::string> lines = linesOf(fileText("README.md"));
    // One row may name several buttons: "4 / 5" adds 4 and 5. Any other word that is not a number
    // makes stoi throw and fails the test.
    std::set<int> joystickInReadme;
    for (const std::string& row : tableRows(lines, "| Button | Action |"))
        for (const std::string& word : wordsOf(cells(row).at(0)))
            if (word != "/") joystickInReadme.insert(std::stoi(word));
    std::set<int> joystickBound;
    for (const KeyBinding& b : screens::keyBindings())
        if (b.joystickButton >= 0) joystickBound.insert(b.joystickButton);
    // Equal sets work both ways: a button missing from the README fails, and so does one the
    // bindings do not have. A negative joystickButton stands for none.
    EXPECT_EQ(joystickInReadme, joystickBound);

    const std::vector<std::string> controls = tableRows(lines, "| Control | Action |");
    for (const KeyBinding& b : screens::keyBindings()) {
        if (b.controllerButton.empty()) continue;
        const std::set<std::string> name = wordsOf(std::string(b.controllerButton));
        const bool named = std::any_of(controls.begin(), controls.end(), [&](const std::string& row) {
            const std::set<std::string> words = wordsOf(cells(row).at(0));
            // A button counts as named when one row's first cell holds all its words, in any order
            // and among others, so "D-pad left" is found in "D-pad left / right". The sets are
            // sorted, as std::includes requires.
            return std::includes(words.begin(), words.end(), name.begin(), name.end());
        });
        EXPECT_TRUE(named) << b.controllerButton;
    }
}

// The manual page's section between `from` and `to`, as plain text: the
// font macros and troff's escapes gone.
std::string manSection(const std::string& from, const std::string& to) {
    const std::string page = fileText("man/tenlanes.6.in");
    const std::size_t start = page.find(from);
    // The search begins at the section's start, so an earlier mention of the closing heading is
    // not taken. If that heading is missing, the section runs to the end of the page; if the
    // opening one is missing, substr throws.
    const std::size_t end = page.find(to, start);
    std::string text = page.substr(start, end - start);
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    text = std::regex_replace(text, std::regex(R"(\\&)"), "");
    // This needs the line starts, so it must come before the line that folds all white space into
    // single blanks. Together the steps turn `.BR p ", " F1` into " p F1 ".
    text = std::regex_replace(text, std::regex(R"(^\.[A-Z]+ ?)", std::regex::multiline), "");
    text = std::regex_replace(text, std::regex(R"([",()])"), " ");
    return " " + std::regex_replace(text, std::regex(R"(\s+)"), " ") + " ";
}

bool names(const std::string& text, std::string_view key) {
    // The blanks on both sides keep "p" from being found inside "pause". They also match at the
    // ends of the text, since manSection puts a blank there.
    return text.find(" " + std::string(key) + " ") != std::string::npos;
}

TEST(BindingsDocs, TheManualPageNamesEveryKeyOfTheBindings) {
    const std::string keyboard = manSection(".SS Keyboard", ".SS Gamepad");
    for (const KeyBinding& b : screens::keyBindings())
        for (std::string_view k : b.keys) {
            // The page names the arrow keys together, so any single arrow is looked for as
            // "arrows". The loop variable is a copy, and the bindings stay as they are.
            if (k.ends_with(" arrow")) k = "arrows";
            if (k == "the keypad's Enter") k = "keypad's Enter";
            EXPECT_TRUE(names(keyboard, k)) << k;
        }
    const std::string gamepad = manSection(".SS Gamepad", ".SS Replay");
    for (const KeyBinding& b : screens::keyBindings()) {
        std::string button(b.controllerButton);
        // The page names the D-pad as a whole, so its directions are not told apart here.
        if (button.rfind("D-pad", 0) == 0) button = "d-pad";
        std::transform(button.begin(), button.end(), button.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string lower = gamepad;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!button.empty()) {
            EXPECT_TRUE(names(lower, button)) << b.controllerButton;
        }
        if (b.joystickButton >= 0) {
            EXPECT_TRUE(names(gamepad, std::to_string(b.joystickButton))) << b.joystickButton;
        }
    }
}

}  // namespace
