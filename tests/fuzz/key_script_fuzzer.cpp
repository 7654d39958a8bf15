// Feeds raw bytes to the key-script parser and checks what it promises: a
// good script gives events within their ranges that read back the same when
// written out again; a bad one gives a line number, no events and a reason
// that prints on one line. The message escapes are checked on the same
// bytes: whatever comes in, only printable characters go out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/key_script.h"
#include "sim/message_text.h"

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

bool sameEvents(const sim::KeyScript& a, const sim::KeyScript& b) {
    if (a.events.size() != b.events.size()) return false;
    for (std::size_t i = 0; i < a.events.size(); ++i)
        if (a.events[i].read != b.events[i].read || a.events[i].code != b.events[i].code) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (!printable(sim::escapeForMessage(text))) fail("an escaped text holds a control character");
    const std::string quoted = sim::quoteForMessage(text);
    if (!printable(quoted) || quoted.size() < 2 || quoted.front() != '"') fail("a quoted text is not one quoted line");

    const sim::KeyScript script = sim::parseKeyScript(text);
    if (script.badLine != 0) {
        if (!script.events.empty()) fail("a bad script kept its events");
        if (script.badLine < 1 || static_cast<std::size_t>(script.badLine) > lineCount(text))
            fail("the bad line number is not a line of the script");
        if (script.error.empty() || !printable(script.error)) fail("the reason is empty or does not print on one line");
        return 0;
    }
    if (!script.error.empty()) fail("a good script has a reason to be bad");
    if (script.events.size() > lineCount(text)) fail("more events than lines");
    std::string again;
    for (const auto& e : script.events) {
        if (e.read < 1 || e.read > sim::kMaxScriptRead) fail("READ out of range");
        if (e.code < 0) fail("CODE out of range");
        again += std::to_string(e.read) + '\t' + std::to_string(e.code) + '\n';
    }
    if (!sameEvents(sim::parseKeyScript(again), script)) fail("the events written out read back differently");
    return 0;
}
