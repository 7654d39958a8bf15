#include "platform/web/browser_keys.h"

#include <array>

#include "platform/terminal.h"

namespace platform::browser {
namespace {

struct NamedKey {
    std::string_view name;
    int code;
};

constexpr std::array kNamedKeys{
    NamedKey{"ArrowUp", 0},    NamedKey{"w", 0},          NamedKey{"k", 0},
    NamedKey{"ArrowLeft", 2},  NamedKey{"a", 2},          NamedKey{"h", 2},
    NamedKey{"ArrowDown", 4},  NamedKey{"s", 4},          NamedKey{"j", 4},
    NamedKey{"ArrowRight", 6}, NamedKey{"d", 6},          NamedKey{"l", 6},
    NamedKey{"q", 8},          NamedKey{"Q", 8},
    // Backspace cancels like the others and never quits, which only q does.
    NamedKey{"Escape", 9},     NamedKey{"Backspace", 9},  NamedKey{"Delete", 9},
    NamedKey{"Tab", 9},
    NamedKey{"+", 10},         NamedKey{"=", 10},
    NamedKey{"-", 11},         NamedKey{"_", 11},
    NamedKey{"Enter", 13},     NamedKey{" ", 13},         NamedKey{"b", 13},
    NamedKey{"B", 13},
};

// Keys that only change what other keys mean, and arrive on their own.
constexpr std::array<std::string_view, 7> kModifiers{"Shift", "Control", "Alt", "Meta", "AltGraph", "CapsLock",
                                                     "Dead"};

}  // namespace

BrowserKey keyFromName(std::string_view name, bool ctrl) {
    for (std::string_view m : kModifiers)
        if (name == m) return {};
    if (ctrl) {
        // Ctrl-A to Ctrl-Q as the terminal sends them (Ctrl-P too, which is
        // not p); Ctrl-H is Backspace.
        if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'q') return {name[0] == 'h' ? 9 : name[0] - 'a' + 1};
        return {};
    }
    if (name == "p" || name == "P") return {kNoKey, HoldKey::Pause};
    if (name == "?" || name == "F1") return {kNoKey, HoldKey::Help};
    for (const NamedKey& k : kNamedKeys)
        if (k.name == name) return {k.code};
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127) return {static_cast<unsigned char>(name[0])};
    return {kOtherKey};
}

BrowserKey keyFromPadButton(bool standardMapping, int button) {
    if (standardMapping) {
        switch (button) {
            case 12: return {0};
            case 14: return {2};
            case 13: return {4};
            case 15: return {6};
            case 0: return {13};
            case 1: return {9};
            case 8: return {8};
            case 5: return {10};
            case 4: return {11};
            case 9: return {kNoKey, HoldKey::Pause};
            default: return {};
        }
    }
    const bool givesItsIndex = button == 0 || button == 2 || button == 4 || button == 6 || (button >= 8 && button <= 17);
    return givesItsIndex ? BrowserKey{button} : BrowserKey{};
}

}  // namespace platform::browser
