// The window's font, found through fontconfig by name, so that it comes
// from the Debian package fonts-dejavu-core wherever that puts its files.
#include <fontconfig/fontconfig.h>

#include <string>

#include "platform/window/window.h"

namespace platform::window {
namespace {

// The file of the best match for `name`, if that match is a monospace font.
std::string monospaceFile(FcConfig* config, const char* name) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (pattern == nullptr) return {};
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    if (match != nullptr) {
        int spacing = 0;
        FcChar8* path = nullptr;
        // fontconfig always finds something; a proportional font would not
        // line the cells up.
        if (FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch && spacing == FC_MONO &&
            FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    return file;
}

}  // namespace

std::string defaultFontFile() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return {};
    std::string file = monospaceFile(config, "DejaVu Sans Mono:style=Book");
    if (file.empty()) file = monospaceFile(config, "monospace");
    FcConfigDestroy(config);
    return file;
}

}  // namespace platform::window
