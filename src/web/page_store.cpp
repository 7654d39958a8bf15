#include "web/page_store.h"

#include <emscripten.h>

#include <cstdlib>

EM_JS(void, tenlanes_store_start, (), { Module.tenlanesPage.startRecording(); });
EM_JS(void, tenlanes_store_line, (const char* line), { Module.tenlanesPage.recordLine(UTF8ToString(line)); });
EM_JS(void, tenlanes_store_score, (int waves, double seed), { Module.tenlanesPage.score(waves, seed); });
EM_JS(char*, tenlanes_watch_text, (), {
    const text = Module.tenlanesPage.recordingToWatch();
    if (text === null) return 0;
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
EM_JS(void, tenlanes_start_again, (), { Module.tenlanesPage.startAgain(); });

namespace web {

void startStoredRecording() { tenlanes_store_start(); }
void storeRecordingLine(const std::string& line) { tenlanes_store_line(line.c_str()); }
void storeScore(int waves, std::uint32_t seed) { tenlanes_store_score(waves, static_cast<double>(seed)); }

std::optional<std::string> recordingToWatch() {
    char* text = tenlanes_watch_text();
    if (text == nullptr) return std::nullopt;
    std::string out(text);
    std::free(text);
    return out;
}

void startAgain() {
    tenlanes_start_again();
    for (;;) emscripten_sleep(1000);  // the page goes away
}

}  // namespace web
