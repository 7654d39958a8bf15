/*
 * Converts between an Ending and the words of an end line through one table, kWays. howText() and
 * endLine() write from it, parseHow() reads by it and howChoices() lists it. writeEndLine() builds
 * the line by hand in the caller's buffer, with no std::string.
 */
#include "key_files/run_end.h"

#include <iterator>

namespace key_files {
namespace {

// Each way's word in the end line, and whether a signal's name follows it.
struct Way {
    RunEnd way;
    const char* word;
    bool named;
};
// howChoices() lists the ways in this order.
constexpr Way kWays[] = {
    {RunEnd::Quit, "quit", false},
    {RunEnd::DefeatAndQuit, "defeat-and-quit", false},
    {RunEnd::HangUp, "hangup", false},
    {RunEnd::Signal, "signal", true},
    {RunEnd::Crash, "crash", true},
};

const Way& wayOf(RunEnd way) {
    for (const Way& w : kWays)
        if (w.way == way) return w;
    return kWays[0];
}

bool isSignalName(std::string_view name) {
    if (name.empty()) return false;
    for (char ch : name)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) return false;
    return true;
}

}  // namespace

Ending endingByQuitting(bool gameBegan, bool lostAGame) {
    // A game that has begun makes it a plain quit, even when one was lost earlier.
    return {!gameBegan && lostAGame ? RunEnd::DefeatAndQuit : RunEnd::Quit, {}};
}

std::string howText(const Ending& ending) {
    const Way& w = wayOf(ending.way);
    return w.named ? std::string(w.word) + " " + ending.signal : std::string(w.word);
}

std::optional<Ending> parseHow(std::span<const std::string_view> fields) {
    if (fields.empty()) return std::nullopt;
    for (const Way& w : kWays) {
        if (fields[0] != w.word) continue;
        if (!w.named && fields.size() == 1) return Ending{w.way, {}};
        if (w.named && fields.size() == 2 && isSignalName(fields[1])) return Ending{w.way, std::string(fields[1])};
        // The word matched but the rest did not: "quit now", a bare "signal" and "signal sigterm"
        // are all refused.
        return std::nullopt;
    }
    return std::nullopt;
}

std::string howChoices() {
    std::string text;
    for (std::size_t i = 0; i < std::size(kWays); ++i) {
        if (i > 0) text += i + 1 == std::size(kWays) ? " or " : ", ";
        text += kWays[i].word;
        if (kWays[i].named) text += " NAME";
    }
    return text;
}

std::string endLine(long read, const Ending& ending) {
    return "end " + std::to_string(read) + " " + howText(ending) + "\n";
}

std::size_t writeEndLine(char* out, std::size_t size, long read, RunEnd way, const char* signal) {
    // Digits come lowest first, so 2210 is stored as 0, 1, 2, 2 and put out backwards; the
    // do-while gives 0 its one digit.
    char digits[24];
    std::size_t n = 0;
    unsigned long value = read < 0 ? 0 : static_cast<unsigned long>(read);
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::size_t used = 0;
    auto put = [&](char ch) {
        // Past the end nothing is stored but the count goes on, so `used` ends as the length
        // needed.
        if (used < size) out[used] = ch;
        ++used;
    };
    auto putText = [&](const char* text) {
        for (const char* p = text; *p; ++p) put(*p);
    };
    putText("end ");
    while (n > 0) put(digits[--n]);
    put(' ');
    const Way& w = wayOf(way);
    putText(w.word);
    if (w.named) {
        put(' ');
        putText(signal);
    }
    put('\n');
    // On 0, `out` may already hold a cut-off line; a whole line gets no NUL after it.
    return used <= size ? used : 0;
}

}  // namespace key_files
