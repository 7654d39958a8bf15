/*
 * Turns script text into a KeyScript, or into the number and reason of its first bad line, and
 * writes single lines back out. The whole text at once and one line at a time both go through
 * LineReader, which splits a line into fields, picks a handler by the first one and checks the
 * rest against the LinesSoFar it shares with its caller. A handler returns an empty string for a
 * good line and changes that state only after its checks have passed. What a line may hold depends
 * on the ones before it, so lines must be read in file order.
 */
#include "key_files/key_script.h"

#include <algorithm>
#include <span>

#include "cli/message_text.h"
#include "cli/whole_number.h"
#include "protocol/hex.h"
#include "state/digest.h"

namespace key_files {
namespace {

using cli::parseWholeNumber;
using cli::quoteExcerpt;

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// The next run of non-blank characters from `pos`, after skipping blanks.
std::string_view nextField(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    std::size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos])) ++pos;
    // When only blanks are left, `start` equals line.size(), which substr allows: the field is
    // empty, and callers take that as the end of the line.
    return line.substr(start, pos - start);
}

std::optional<std::uint64_t> parseDigest(std::string_view text) { return protocol::hexNumberValue(text, 16); }

// Reads one line: checked against `sofar`, which it then includes, and kept
// in `script` when there is one. Empty when the line is good; otherwise the
// reason it is bad.
class LineReader {
public:
    LineReader(LinesSoFar& sofar, KeyScript* script) : sofar_(sofar), script_(script) {}

    std::string read(std::string_view line) {
        if (line.size() > kMaxScriptLine) return "longer than " + std::to_string(kMaxScriptLine) + " characters";
        std::size_t pos = 0;
        std::string_view first = nextField(line, pos);
        // Tested before `ended`, so blank lines and comments may still follow the end line. The
        // length limit above holds for them too.
        if (first.empty() || first[0] == '#') return {};
        if (sofar_.ended) return "nothing may follow the end line: " + quoteExcerpt(line);
        // Only a digit makes a key line: "-5 13" falls through to the last message here, not to
        // the one about READ.
        if (first[0] >= '0' && first[0] <= '9') return keyEvent(line, first, pos);
        std::vector<std::string_view> rest;
        for (std::string_view f = nextField(line, pos); !f.empty(); f = nextField(line, pos)) rest.push_back(f);
        if (first == "seed") return seed(line, rest);
        if (first == "check") return check(line, rest);
        if (first == "end") return end(line, rest);
        return "expected READ CODE, or a seed, check or end line: " + quoteExcerpt(line);
    }

private:
    std::string keyEvent(std::string_view line, std::string_view readText, std::size_t pos) {
        std::string_view codeText = nextField(line, pos);
        std::string_view extra = nextField(line, pos);
        if (codeText.empty() || !extra.empty())
            return "expected two numbers READ CODE: " + quoteExcerpt(line);
        auto read = parseWholeNumber(readText, kMaxScriptRead);
        // Read 0 is refused because a lastKeyRead of 0 means that no key line has come.
        if (!read || *read == 0)
            return "READ is not a whole number from 1 to 999999999: " + quoteExcerpt(readText);
        auto code = parseWholeNumber(codeText, kMaxScriptCode);
        if (!code) return "CODE is not a whole number from 0 to 2147483647: " + quoteExcerpt(codeText);
        if (script_) script_->events.push_back({static_cast<long>(*read), static_cast<int>(*code)});
        // Key lines come in any order, so the highest read is kept, not the latest: after "30 13"
        // and "25 13" it is still 30, and "end 27 quit" is refused.
        sofar_.lastKeyRead = std::max(sofar_.lastKeyRead, static_cast<long>(*read));
        return {};
    }

    std::string seed(std::string_view line, const std::vector<std::string_view>& fields) {
        if (fields.size() != 1) return "expected seed N: " + quoteExcerpt(line);
        // Refused even when it repeats the same number.
        if (sofar_.seed) return "a second seed line: " + quoteExcerpt(line);
        auto value = parseWholeNumber(fields[0], 4294967295u);
        if (!value) return "the seed is not a whole number from 0 to 4294967295: " + quoteExcerpt(fields[0]);
        sofar_.seed = static_cast<std::uint32_t>(*value);
        if (script_) script_->seed = sofar_.seed;
        return {};
    }

    std::string check(std::string_view line, const std::vector<std::string_view>& fields) {
        if (fields.size() != 2) return "expected check TICK DIGEST: " + quoteExcerpt(line);
        auto tick = parseWholeNumber(fields[0], kMaxCheckTick);
        if (!tick || *tick == 0)
            return "TICK is not a whole number from 1 to 2147483647: " + quoteExcerpt(fields[0]);
        auto digest = parseDigest(fields[1]);
        if (!digest) return "DIGEST is not 16 hex digits 0-9 a-f: " + quoteExcerpt(fields[1]);
        const auto at = static_cast<std::int64_t>(*tick);
        // Ticks start at 1, so the 0 before the first check line holds none back.
        if (at <= sofar_.lastCheck) return "check ticks must increase: " + quoteExcerpt(line);
        sofar_.lastCheck = at;
        if (script_) script_->checks.push_back({at, *digest});
        return {};
    }

    std::string end(std::string_view line, const std::vector<std::string_view>& fields) {
        // A missing READ and an unreadable one share a message. Unlike a key line's, this READ may
        // be 0, for a run that made no read.
        auto read = fields.empty() ? std::nullopt : parseWholeNumber(fields[0], kMaxScriptRead);
        if (!read) return "expected end READ HOW: " + quoteExcerpt(line);
        // All fields after READ go along, since HOW may be two of them, as in "signal SIGTERM".
        std::optional<Ending> how = parseHow(std::span(fields).subspan(1));
        if (!how) return "HOW is not " + howChoices() + ": " + quoteExcerpt(line);
        // A key at the end's own read is good: with "end 2210 quit", a key at 2210 passes and one
        // at 2211 does not.
        if (sofar_.lastKeyRead > static_cast<long>(*read)) {
            // A whole file names the first key after the end; lines read one
            // at a time know only the highest read.
            long after = sofar_.lastKeyRead;
            if (script_)
                for (const auto& e : script_->events)
                    if (e.read > static_cast<long>(*read)) {
                        // The first in file order, which need not be the lowest: with keys at 40
                        // and then 30, "end 27 quit" names 40.
                        after = e.read;
                        break;
                    }
            return "a key comes after the end, at read " + std::to_string(after) + ": " + quoteExcerpt(line);
        }
        sofar_.ended = true;
        if (script_) script_->end = End{static_cast<long>(*read), std::move(*how)};
        return {};
    }

    LinesSoFar& sofar_;
    KeyScript* script_;
};

}  // namespace

KeyScript parseKeyScript(std::string_view text) {
    KeyScript script;
    LinesSoFar sofar;
    LineReader reader(sofar, &script);
    long number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        ++number;
        std::size_t end = text.find('\n', start);
        // Taken before `end` is moved back over a CR. For "25 13\r\n" the LF is at 6, so `next` is
        // 7 while the line ends at 5. Text that ends in LF gives no extra empty line.
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        // A CR counts as part of the line end only right before the LF.
        if (end < text.size() && end > start && text[end - 1] == '\r') --end;
        std::string reason = reader.read(text.substr(start, end - start));
        if (!reason.empty()) {
            // A fresh script, so that a caller gets none of the keys or checks from the good lines
            // before the bad one.
            KeyScript bad;
            bad.badLine = number;
            bad.error = std::move(reason);
            return bad;
        }
        start = next;
    }
    return script;
}

std::string readNextLine(LinesSoFar& sofar, std::string_view line, KeyScript* into) {
    // The reader adds to `into` only as the last step of a good line.
    LinesSoFar next = sofar;
    // A reader for one line is enough, as what must last between lines is in LinesSoFar.
    std::string reason = LineReader(next, into).read(line);
    if (reason.empty()) sofar = next;
    return reason;
}

std::string badLineMessage(std::string_view file, const KeyScript& script) {
    return cli::quoteForMessage(file) + ":" + std::to_string(script.badLine) + ": bad line: " + script.error;
}

// Nothing is checked here: a read of 0 or above kMaxScriptRead would make a line that the reader
// refuses, so the caller must keep to the range.
std::string keyLine(long read, int code) { return std::to_string(read) + " " + std::to_string(code) + "\n"; }

std::string seedLine(std::uint32_t seed) { return "seed " + std::to_string(seed) + "\n"; }

std::string checkLine(std::int64_t tick, std::uint64_t digest) {
    return "check " + std::to_string(tick) + " " + digestText(digest) + "\n";
}

}  // namespace key_files
