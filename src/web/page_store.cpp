#include "web/page_store.h"

#include <emscripten.h>

#include <cstdlib>

EM_JS(void, tenlanes_store_start, (), { Module.tenlanesPage.startRecording(); });
EM_JS(void, tenlanes_store_line, (const char* line), { Module.tenlanesPage.recordLine(UTF8ToString(line)); });
EM_JS(void, tenlanes_store_score, (int waves, double seed), { Module.tenlanesPage.score(waves, seed); });
// The watched file's size in bytes, or -1 when there is none.
EM_JS(double, tenlanes_watch_size, (), { return Module.tenlanesPage.watchedSize(); });
// Its bytes into `out`, which holds the size above; the page lets go of its copy.
EM_JS(void, tenlanes_watch_bytes, (char* out), { HEAPU8.set(Module.tenlanesPage.takeWatchedBytes(), out); });
EM_JS(char*, tenlanes_watch_name, (), {
    const name = Module.tenlanesPage.watchedName();
    const size = lengthBytesUTF8(name) + 1;
    const out = _malloc(size);
    stringToUTF8(name, out, size);
    return out;
});
EM_JS(void, tenlanes_show_notice, (const char* text), { Module.tenlanesPage.showNotice(UTF8ToString(text)); });
EM_JS(void, tenlanes_start_again, (), { Module.tenlanesPage.startAgain(); });

namespace web {

void startStoredRecording() { tenlanes_store_start(); }
void storeRecordingLine(const std::string& line) { tenlanes_store_line(line.c_str()); }
void storeScore(int waves, std::uint32_t seed) { tenlanes_store_score(waves, static_cast<double>(seed)); }

std::optional<WatchedFile> recordingToWatch() {
    const double size = tenlanes_watch_size();
    if (size < 0) return std::nullopt;
    WatchedFile file;
    char* name = tenlanes_watch_name();
    if (name != nullptr) {
        file.name = name;
        std::free(name);
    }
    // One copy in the program's memory, which the page's script fills.
    file.bytes.resize(static_cast<std::size_t>(size));
    tenlanes_watch_bytes(file.bytes.data());
    return file;
}

void showNotice(const std::string& text) { tenlanes_show_notice(text.c_str()); }

void startAgain() {
    tenlanes_start_again();
    for (;;) emscripten_sleep(1000);  // the page goes away
}

}  // namespace web
