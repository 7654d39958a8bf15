// The pieces of JSON text that the state printout is made of, appended to a
// string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

// A JSON string. `"` and `\` are escaped, and so are control characters and
// bytes above 127 (as \u00XX, each byte read as one Latin-1 character).
void appendJsonString(std::string& out, std::string_view text);
// A one-character string, or "" for NUL.
void appendJsonChar(std::string& out, char ch);
void appendJsonInt(std::string& out, std::int64_t value);
// Written with "%.9g", enough digits to read back to the same single-precision
// value. Infinities and NaN, which JSON has no numbers for, become the
// strings "inf", "-inf" and "nan".
void appendJsonFloat(std::string& out, float value);

}  // namespace sim
