#include "web/live_game.h"

#include <emscripten.h>

#include <cmath>

#include "protocol/live_status.h"

#include "web/page_store.h"

namespace web {
namespace {

key_files::LiveLines lines;
std::string problem;

void stopped(std::string why) {
    lines.over();
    if (problem.empty() && !why.empty()) {
        problem = std::move(why);
        showNotice("The game stopped coming: " + problem + ".");
    }
}

}  // namespace

key_files::LiveLines& liveGame() { return lines; }
const std::string& liveProblem() { return problem; }

}  // namespace web

// Called by the page's script, between the game's turns.
extern "C" {

// Line `number` of the recording, its text without the line end (the
// script cuts a longer one to a character past what a line may hold).
EMSCRIPTEN_KEEPALIVE void tenlanes_live_line(double number, const char* text) {
    if (!(number >= 1 && number <= 999999999) || number != std::floor(number)) {
        web::stopped("the server sent a line without its number");
        return;
    }
    if (std::string why = web::lines.line(static_cast<long>(number), text); !why.empty()) web::stopped(why);
}

EMSCRIPTEN_KEEPALIVE void tenlanes_live_reads(double reads) {
    if (reads >= 0 && reads <= 999999999) web::lines.recording().playerRead(static_cast<long>(reads));
}

// What the player is doing, as the server said it (event: status); a word
// this page does not know says nothing.
EMSCRIPTEN_KEEPALIVE void tenlanes_live_status(const char* word) {
    if (word == nullptr) return;
    if (const auto status = protocol::liveStatusNamed(word)) web::lines.recording().playerStatus(*status);
}

// The stream to the server is lost (and being asked for again), or back.
EMSCRIPTEN_KEEPALIVE void tenlanes_live_link(double lost) { web::lines.recording().linkLost(lost != 0); }

// Nothing more comes: the game has ended, or, with `why`, it cannot be
// read further.
EMSCRIPTEN_KEEPALIVE void tenlanes_live_over(const char* why) { web::stopped(why != nullptr ? why : ""); }

}  // extern "C"
