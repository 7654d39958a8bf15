// Feeds raw bytes to the parser of key scripts and recordings and checks what
// it promises: a good script gives events, a seed, checks and an end within
// their ranges that read back the same when written out again as a recording
// writes them; a bad one gives a line number, nothing else and a reason that
// prints on one line. The message escapes are checked on the same
// bytes: whatever comes in, only printable characters go out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/message_text.h"
#include "key_files/key_script.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "key script fuzzer: %s\n", what);
    std::abort();
}

bool printable(std::string_view text) {
    for (char ch : text)
        if (ch < 0x20 || ch > 0x7e) return false;
    return true;
}

std::size_t lineCount(std::string_view text) {
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size(); ++lines) {
        const std::size_t end = text.find('\n', start);
        start = end == std::string_view::npos ? text.size() : end + 1;
    }
    return lines;
}

bool same(const key_files::KeyScript& a, const key_files::KeyScript& b) {
    if (a.events.size() != b.events.size() || a.checks.size() != b.checks.size()) return false;
    for (std::size_t i = 0; i < a.events.size(); ++i)
        if (a.events[i].read != b.events[i].read || a.events[i].code != b.events[i].code) return false;
    for (std::size_t i = 0; i < a.checks.size(); ++i)
        if (a.checks[i].tick != b.checks[i].tick || a.checks[i].digest != b.checks[i].digest) return false;
    if (a.seed != b.seed || a.end.has_value() != b.end.has_value()) return false;
    return !a.end || (a.end->read == b.end->read && a.end->how == b.end->how);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (!printable(cli::escapeForMessage(text))) fail("an escaped text holds a control character");
    const std::string quoted = cli::quoteForMessage(text);
    if (!printable(quoted) || quoted.size() < 2 || quoted.front() != '"') fail("a quoted text is not one quoted line");

    const key_files::KeyScript script = key_files::parseKeyScript(text);
    if (script.badLine != 0) {
        if (!script.events.empty() || !script.checks.empty() || script.seed || script.end)
            fail("a bad script kept what it read");
        if (script.badLine < 1 || static_cast<std::size_t>(script.badLine) > lineCount(text))
            fail("the bad line number is not a line of the script");
        if (script.error.empty() || !printable(script.error)) fail("the reason is empty or does not print on one line");
        return 0;
    }
    if (!script.error.empty()) fail("a good script has a reason to be bad");
    if (script.events.size() + script.checks.size() > lineCount(text)) fail("more events and checks than lines");
    std::string again;
    if (script.seed) again += key_files::seedLine(*script.seed);
    for (const auto& e : script.events) {
        if (e.read < 1 || e.read > key_files::kMaxScriptRead) fail("READ out of range");
        if (e.code < 0) fail("CODE out of range");
        if (script.end && e.read > script.end->read) fail("a key after the end");
        again += key_files::keyLine(e.read, e.code);
    }
    for (std::size_t i = 0; i < script.checks.size(); ++i) {
        if (script.checks[i].tick < 1 || (i > 0 && script.checks[i].tick <= script.checks[i - 1].tick))
            fail("check ticks out of order");
        again += key_files::checkLine(script.checks[i].tick, script.checks[i].digest);
    }
    if (script.end) {
        if (!printable(key_files::howText(script.end->how))) fail("an end that does not print");
        again += key_files::endLine(script.end->read, script.end->how);
    }
    if (!same(key_files::parseKeyScript(again), script)) fail("what was read, written out, reads back differently");
    return 0;
}
