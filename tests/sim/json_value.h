// A small JSON reader for checking the simulator's state printout: enough to
// take a document apart and to reject one that is not well formed.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace simtest {

// One parsed value, where kind tells which of the other fields are filled. JsonReader refuses the
// words null, true and false, so Null marks only a value that was never read.
struct JsonValue {
    enum class Kind { Null, Number, String, Array, Object } kind = Kind::Null;
    double number = 0;
    std::string text;  // the string, or the number as written
    std::vector<JsonValue> items;
    // The map below sorts by name, so only this list can show the order in the document.
    std::vector<std::string> keys;  // object members in their order
    std::map<std::string, JsonValue> members;

    // Throws on a missing member instead of adding an empty one, so a wrong key is reported by
    // name.
    const JsonValue& operator[](const std::string& key) const {
        auto it = members.find(key);
        if (it == members.end()) throw std::runtime_error("no member " + key);
        return it->second;
    }
    const JsonValue& operator[](std::size_t i) const { return items.at(i); }
    // Reads the text, not the double, which holds every whole number exactly only up to 2^53. The
    // text must be a plain whole number: 1e3 would give 1.
    long long integer() const { return std::stoll(text); }
};

// Reads by recursive descent: value() chooses the form by the first character and calls itself for
// items and members, with pos_ at the next unread character. The text is only viewed, so it must
// outlive the reader.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : s_(text) {}

    // value() stops after one complete value, so the end check is what refuses input such as 1 2.
    JsonValue document() {
        JsonValue v = value();
        skipSpace();
        if (pos_ != s_.size()) fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error("bad JSON at " + std::to_string(pos_) + ": " + what);
    }
    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t' || s_[pos_] == '\r'))
            ++pos_;
    }
    void expect(char ch) {
        skipSpace();
        if (pos_ >= s_.size() || s_[pos_] != ch) fail(std::string("expected ") + ch);
        ++pos_;
    }
    bool peekIs(char ch) {
        skipSpace();
        return pos_ < s_.size() && s_[pos_] == ch;
    }
    std::string string() {
        expect('"');
        std::string out;
        while (true) {
            if (pos_ >= s_.size()) fail("unterminated string");
            char ch = s_[pos_++];
            if (ch == '"') return out;
            // Without the cast, bytes from 0x80 up would be negative where char is signed and be
            // refused here.
            if (static_cast<unsigned char>(ch) < 0x20) fail("raw control character");
            if (ch != '\\') {
                out += ch;
                continue;
            }
            if (pos_ >= s_.size()) fail("unterminated escape");
            char e = s_[pos_++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    if (pos_ + 4 > s_.size()) fail("short \\u escape");
                    unsigned code = std::stoul(std::string(s_.substr(pos_, 4)), nullptr, 16);
                    if (code > 0xff) fail("\\u escape above 0xff");
                    out += static_cast<char>(code);
                    pos_ += 4;
                    break;
                }
                default: fail("unknown escape");
            }
        }
    }
    JsonValue value() {
        skipSpace();
        if (pos_ >= s_.size()) fail("no value");
        JsonValue v;
        char ch = s_[pos_];
        if (ch == '{') {
            v.kind = JsonValue::Kind::Object;
            ++pos_;
            // The loop below demands a key first, so an empty object must return here, after
            // stepping over its brace.
            if (peekIs('}')) return ++pos_, v;
            do {
                std::string key = string();
                expect(':');
                if (v.members.count(key)) fail("repeated key " + key);
                v.keys.push_back(key);
                v.members[key] = value();
            } while (peekIs(',') && ++pos_);
            expect('}');
        } else if (ch == '[') {
            v.kind = JsonValue::Kind::Array;
            ++pos_;
            if (peekIs(']')) return ++pos_, v;
            // The ++pos_ in the condition is never zero and just steps past the comma. Another
            // value must then follow, so [1,] fails at the bracket.
            do v.items.push_back(value());
            while (peekIs(',') && ++pos_);
            expect(']');
        } else if (ch == '"') {
            v.kind = JsonValue::Kind::String;
            v.text = string();
        } else {
            std::size_t start = pos_;
            // Gathers the characters a number may contain and leaves the form to strtod: for 1-2
            // it stops at the minus, short of the end, and the text is refused.
            while (pos_ < s_.size() && std::string_view("-+.eE0123456789").find(s_[pos_]) != std::string_view::npos)
                ++pos_;
            if (start == pos_) fail("unexpected character");
            v.kind = JsonValue::Kind::Number;
            v.text = std::string(s_.substr(start, pos_ - start));
            char* end = nullptr;
            v.number = std::strtod(v.text.c_str(), &end);
            if (*end != '\0') fail("bad number " + v.text);
        }
        return v;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

inline JsonValue parseJson(std::string_view text) { return JsonReader(text).document(); }

}  // namespace simtest
