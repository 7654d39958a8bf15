/*
 * Checks a player's name and turns it into the key that names are compared by, using ICU. Text
 * goes from UTF-8 to UTF-16, then through case folding and compatibility normalization, then to
 * its confusables skeleton, which comes back as UTF-8. A name that breaks a rule is returned as a
 * problem with an empty key, while a failing ICU call throws a runtime_error.
 */
#include "server/player_name.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "server/text.h"

namespace server {
namespace {

// At least four hex digits, more when needed: 0x200B gives U+200B and 0x1F600 gives U+1F600.
std::string codePoint(UChar32 c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// Shows nothing by itself: a space of any kind, a code point to ignore (the
// Hangul fillers among them), a combining mark, the Braille blank.
bool showsNothing(UChar32 c) {
    const int8_t type = u_charType(c);
    // The Braille blank is named by its number because Unicode classes it as a symbol, so none of
    // the other tests catches it.
    return u_isUWhiteSpace(c) || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || c == 0x2800;
}

std::u16string utf16(std::string_view text) {
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    // This call only measures: with no buffer it reports an overflow but still sets the length.
    // The error is reset before the second call, since ICU functions do nothing when handed a
    // failure.
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &error);
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    error = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &error);
    if (U_FAILURE(error)) throw std::runtime_error(std::string("a name's UTF-16: ") + u_errorName(error));
    return out;
}

std::u16string foldedCompatible(const std::u16string& text) {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfkcCasefold = unorm2_getNFKCCasefoldInstance(&error);
    if (U_FAILURE(error)) throw std::runtime_error(std::string("ICU's NFKC_Casefold: ") + u_errorName(error));
    const auto size = static_cast<int32_t>(text.size());
    int32_t length = unorm2_normalize(nfkcCasefold, text.data(), size, nullptr, 0, &error);
    // An overflow is the expected answer to a null buffer. The result can be longer than the
    // input, as when one ß folds to ss, so the input's size would not do.
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error))
        throw std::runtime_error(std::string("a name's NFKC_Casefold: ") + u_errorName(error));
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    error = U_ZERO_ERROR;
    unorm2_normalize(nfkcCasefold, text.data(), size, out.data(), length, &error);
    if (U_FAILURE(error)) throw std::runtime_error(std::string("a name's NFKC_Casefold: ") + u_errorName(error));
    return out;
}

// The confusables' skeleton, as UTF-8. The checker is made once; looking
// up a skeleton changes nothing in it, so threads share it.
std::string skeleton(const std::u16string& text) {
    // If opening the checker throws, the static stays uninitialized and the next call tries again.
    static const std::unique_ptr<USpoofChecker, void (*)(USpoofChecker*)> checker = [] {
        UErrorCode error = U_ZERO_ERROR;
        USpoofChecker* sc = uspoof_open(&error);
        if (U_FAILURE(error)) throw std::runtime_error(std::string("ICU's spoof checker: ") + u_errorName(error));
        return std::unique_ptr<USpoofChecker, void (*)(USpoofChecker*)>(sc, uspoof_close);
    }();
    const auto size = static_cast<int32_t>(text.size());
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = uspoof_getSkeleton(checker.get(), 0, text.data(), size, nullptr, 0, &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error))
        throw std::runtime_error(std::string("a name's skeleton: ") + u_errorName(error));
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    error = U_ZERO_ERROR;
    uspoof_getSkeleton(checker.get(), 0, text.data(), size, out.data(), length, &error);
    if (U_FAILURE(error)) throw std::runtime_error(std::string("a name's skeleton: ") + u_errorName(error));
    // One UTF-16 unit needs at most three bytes of UTF-8, and a surrogate pair needs four for its
    // two units, so this always fits; the resize below cuts the unused rest.
    std::string utf8(static_cast<std::size_t>(length) * 3, '\0');
    int32_t written = 0;
    error = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &written, out.data(), length, &error);
    if (U_FAILURE(error)) throw std::runtime_error(std::string("a name's skeleton: ") + u_errorName(error));
    utf8.resize(static_cast<std::size_t>(written));
    return utf8;
}

}  // namespace

CheckedName checkName(std::string_view name) {
    CheckedName checked;
    checked.problem = nameProblem(name);
    if (!checked.problem.empty()) return checked;
    const std::u16string text = utf16(name);
    bool seen = false;
    for (int32_t i = 0, size = static_cast<int32_t>(text.size()); i < size;) {
        UChar32 c;
        U16_NEXT(text.data(), i, size, c);
        const int8_t type = u_charType(c);
        if (type == U_UNASSIGNED)
            return {"the name has a character Unicode has not assigned (" + codePoint(c) + ")", {}};
        // Tested before the format characters, which include these, so that the more exact message
        // wins.
        if (u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL))
            return {"the name has a character that changes the direction of text (" + codePoint(c) + ")", {}};
        if (type == U_FORMAT_CHAR || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
            return {"the name has an invisible character (" + codePoint(c) + ")", {}};
        // U16_NEXT has already moved i past c, so i equals c's own length only for the first
        // character, and equals size only for the last. Spaces inside a name pass.
        if (u_isUWhiteSpace(c) && (i == U16_LENGTH(c) || i == size))
            return {"the name begins or ends with a space", {}};
        seen = seen || !showsNothing(c);
    }
    // Reached by names made only of combining marks or Braille blanks, for example.
    if (!seen) return {"the name shows nothing: it has no character that can be seen", {}};
    checked.key = skeleton(foldedCompatible(text));
    return checked;
}

// Makes the key by the same steps as checkName but without its checks; the two must change
// together, or keys of the same name would stop matching.
std::string nameKey(std::string_view text) { return skeleton(foldedCompatible(utf16(text))); }

}  // namespace server
