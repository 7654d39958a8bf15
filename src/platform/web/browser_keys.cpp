/*
 * Turns a browser key name or pad button number into either a game code or a hold request, never
 * both. An empty answer means the input is ignored, and the page's script then leaves it to the
 * browser. Both functions are pure lookups without state, so what decides a result is the order of
 * their tests.
 */
#include "platform/web/browser_keys.h"

#include <array>

#include "platform/key_codes.h"
#include "platform/terminal.h"

namespace platform::browser {
namespace {

struct NamedKey {
    std::string_view name;
    int code;
};

// Names match exactly, case included: "Q" and "B" need their own entries, while "W" has none and
// gives its character code, 87.
constexpr std::array kNamedKeys{
    NamedKey{"ArrowUp", key::Up},       NamedKey{"w", key::Up},             NamedKey{"k", key::Up},
    NamedKey{"ArrowLeft", key::Left},   NamedKey{"a", key::Left},           NamedKey{"h", key::Left},
    NamedKey{"ArrowDown", key::Down},   NamedKey{"s", key::Down},           NamedKey{"j", key::Down},
    NamedKey{"ArrowRight", key::Right}, NamedKey{"d", key::Right},          NamedKey{"l", key::Right},
    NamedKey{"q", key::Quit},           NamedKey{"Q", key::Quit},
    // Backspace cancels like the others and never quits, which only q does.
    NamedKey{"Escape", key::Cancel},    NamedKey{"Backspace", key::Cancel}, NamedKey{"Delete", key::Cancel},
    NamedKey{"Tab", key::Cancel},
    NamedKey{"+", key::Faster},         NamedKey{"=", key::Faster},
    NamedKey{"-", key::Slower},         NamedKey{"_", key::Slower},
    NamedKey{"Enter", key::Build},      NamedKey{" ", key::Build},          NamedKey{"b", key::Build},
    NamedKey{"B", key::Build},
};

// Keys that only change what other keys mean, and arrive on their own.
constexpr std::array<std::string_view, 7> kModifiers{"Shift", "Control", "Alt", "Meta", "AltGraph", "CapsLock",
                                                     "Dead"};

}  // namespace

BrowserKey keyFromName(std::string_view name, bool ctrl) {
    // Tested first, so that pressing Shift on the way to "?" does not count as a key and answer a
    // waiting message.
    for (std::string_view m : kModifiers)
        if (name == m) return {};
    // Must come before the plain letters, or Ctrl-P would pause. Ctrl-C gives 'c' - 'a' + 1 = 3.
    if (ctrl) {
        // Ctrl-A to Ctrl-Q as the terminal sends them (Ctrl-P too, which is
        // not p); Ctrl-H is Backspace.
        if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'q')
            return {name[0] == 'h' ? key::Cancel : name[0] - 'a' + 1};
        return {};
    }
    if (name == "p" || name == "P") return {kNoKey, ProgramKey::Pause};
    if (name == "?" || name == "F1") return {kNoKey, ProgramKey::Help};
    // Looked up before the printable characters, or "w" would give 119 instead of up.
    for (const NamedKey& k : kNamedKeys)
        if (k.name == name) return {k.code};
    // Space is left out because the table has already taken it. Longer names such as "F5" fall
    // through to kOtherKey.
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127) return {static_cast<unsigned char>(name[0])};
    return {kOtherKey};
}

BrowserKey keyFromPadButton(bool standardMapping, int button) {
    // These numbers are positions on the pad, not key codes: button 0 builds here, but on an
    // unmapped pad it is code 0, up.
    if (standardMapping) {
        switch (button) {
            case 12: return {key::Up};
            case 14: return {key::Left};
            case 13: return {key::Down};
            case 15: return {key::Right};
            case 0: return {key::Build};
            case 1: return {key::Cancel};
            case 8: return {key::Quit};
            case 5: return {key::Faster};
            case 4: return {key::Slower};
            case 9: return {kNoKey, ProgramKey::Pause};
            default: return {};
        }
    }
    // Buttons 1, 3, 5 and 7 give nothing. Button 9 gives code 9, cancel, so an unmapped pad has no
    // pause button.
    const bool givesItsIndex = button == 0 || button == 2 || button == 4 || button == 6 || (button >= 8 && button <= key::kLastTableCode);
    return givesItsIndex ? BrowserKey{button} : BrowserKey{};
}

}  // namespace platform::browser
