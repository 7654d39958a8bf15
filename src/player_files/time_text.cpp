/*
 * Writes the current UTC time as text and checks text against a pattern of digits.
 */
#include "player_files/time_text.h"

#include <cstring>
#include <ctime>

namespace player_files {

std::string utcNow(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    // A result that does not fit gives 0, and so an empty string.
    const std::size_t n = std::strftime(text, sizeof text, format, &utc);
    return std::string(text, n);
}

bool fitsShape(const std::string& text, const char* shape) {
    if (text.size() != std::strlen(shape)) return false;
    // Ranges are not checked: "99:99" fits "dd:dd".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (shape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i]) return false;
    return true;
}

}  // namespace player_files
