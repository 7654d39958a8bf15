// The window's fonts. The scalable one is DejaVu Sans Mono, from the Debian
// package fonts-dejavu-core through fontconfig, wherever that puts its files;
// the bitmap ones, for cells too small for it, are X's misc-fixed fonts of
// the Debian package xfonts-base (public domain). A game that travels in a
// folder of its own (a handheld's bundle, where neither fontconfig's
// configuration nor those packages are) finds its fonts beside the program,
// under the same file names, first.
#include <fontconfig/fontconfig.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>

#include "platform/window/window.h"

namespace platform::window {
namespace {

constexpr const char* kScalableName = "DejaVuSansMono.ttf";
// Debian's folder of the misc-fixed fonts.
constexpr const char* kBitmapFolder = "/usr/share/fonts/X11/misc/";
// Smallest first: 4 x 6 puts 80 columns in 320 pixels, as a 320 x 240
// handheld's own curses library did; 5 x 8 and 6 x 9 fill the displays
// between that and the smallest cells of the scalable font (5 x 10).
constexpr std::array<const char*, 3> kBitmapNames{"4x6.pcf.gz", "5x8.pcf.gz", "6x9.pcf.gz"};

// A regular file at `path`, itself and not a link to one.
bool isPlainFile(const std::string& path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file `name` in the program's own folder, if there is one.
std::string besideProgram(const char* name) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    const std::string program(exe, static_cast<std::size_t>(n));
    const std::size_t slash = program.rfind('/');
    if (slash == std::string::npos) return {};
    std::string path = program.substr(0, slash + 1) + name;
    return isPlainFile(path) ? path : std::string();
}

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
    if (std::string beside = besideProgram(kScalableName); !beside.empty()) return beside;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return {};
    std::string file = monospaceFile(config, "DejaVu Sans Mono:style=Book");
    if (file.empty()) file = monospaceFile(config, "monospace");
    FcConfigDestroy(config);
    return file;
}

std::vector<std::string> bitmapFontFiles() {
    std::vector<std::string> files;
    for (const char* name : kBitmapNames) {
        std::string file = besideProgram(name);
        if (file.empty() && isPlainFile(std::string(kBitmapFolder) + name)) file = std::string(kBitmapFolder) + name;
        if (!file.empty()) files.push_back(std::move(file));
    }
    return files;
}

}  // namespace platform::window
