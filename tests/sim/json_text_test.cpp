/*
 * Checks how strings, characters and floats are written as JSON text. The tests append to an empty
 * string and compare it with the expected text, and one also parses the float's text back to see
 * that no bit was lost.
 */
#include "sim/json_text.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace {

std::string jsonString(std::string_view text) {
    std::string out;
    sim::appendJsonString(out, text);
    return out;
}

TEST(SimJsonText, StringsAreEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"Arrow Tower", "\"Arrow Tower\""},
        {"", "\"\""},
        {"a\"b\\c/", "\"a\\\"b\\\\c/\""},
        {"\n\t\r\b\f", "\"\\n\\t\\r\\b\\f\""},
        {std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
        {"\x7f\x80\xe9\xff", "\"\x7f\\u0080\\u00e9\\u00ff\""},
    };
    for (const auto& [text, json] : cases) EXPECT_EQ(jsonString(text), json);
}

TEST(SimJsonText, CharactersAreOneCharacterStringsOrEmpty) {
    const std::pair<char, std::string> cases[] = {{'A', "\"A\""}, {'\0', "\"\""}, {'"', "\"\\\"\""}};
    for (const auto& [ch, json] : cases) {
        std::string out;
        sim::appendJsonChar(out, ch);
        EXPECT_EQ(out, json);
    }
}

TEST(SimJsonText, FloatsReadBackToTheSameValue) {
    const float values[] = {0.0f,        -0.0f,     1.0f,           0.1f,     1.0f / 3.0f, 0.7f * 0.3f,
                            16777217.0f, 1e-38f,    1e-45f,         3.4e38f,  -2.5f,       0.05f};
    for (float v : values) {
        std::string out;
        sim::appendJsonFloat(out, v);
        char* end = nullptr;
        float back = std::strtof(out.c_str(), &end);
        EXPECT_EQ(*end, '\0') << out;
        // Compares bytes because == takes -0.0f for 0.0f and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << out;
    }
    std::string out;
    sim::appendJsonFloat(out, 0.1f);
    // Nine significant digits are enough to tell any two floats apart, hence the final 1.
    EXPECT_EQ(out, "0.100000001");
}

// JSON has no number for infinity or NaN, so quoted strings are expected.
TEST(SimJsonText, NonFiniteFloatsStayValidJson) {
    const std::pair<float, std::string> cases[] = {
        {std::numeric_limits<float>::infinity(), "\"inf\""},
        {-std::numeric_limits<float>::infinity(), "\"-inf\""},
        {std::numeric_limits<float>::quiet_NaN(), "\"nan\""},
    };
    for (const auto& [v, json] : cases) {
        std::string out;
        sim::appendJsonFloat(out, v);
        EXPECT_EQ(out, json);
    }
}

}  // namespace
