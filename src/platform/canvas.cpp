#include "platform/canvas.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/front_ends.h"

namespace platform::canvas {

ScreenCells picture;

namespace {

ProgramScreens screens;
// A watched live game's situation, when the hint line tells it, and the
// line that tells it, made when either changes rather than every frame.
std::optional<LiveSituation> liveSituation;
std::string liveHint;
bool hintChanged = true;
std::function<void()> overlay;
// What a program's screen draws; a cell left 0 shows the picture under it.
ScreenCells layer;
// The picture with the layer over it.
ScreenCells composed;
// What the front end shows, for one that takes the changes.
ScreenCells shown;
bool nothingShown = true;
// Whether the front end shows the hint line now: a screen of the program's
// alone has none.
bool hintShown = false;
// The cells of the last frame shown. A show of kWholePicture leaves it: it
// comes only after a frame of the picture itself.
const ScreenCells* lastCells = &picture;
RowChange changes[kScreenRows];
// The next show of the picture alone may hand kWholePicture to this, the
// front end's own show: it takes whole frames, and nothing changed around
// the picture since the last. Null otherwise.
void (*wholePictureAgain)(const Frame&) = nullptr;
constinit const Frame kWholePicture = [] {
    Frame frame(picture);
    frame.hintChanged = false;
    return frame;
}();

// The hint line as the front end shows it now.
const std::string& hintNow() { return liveSituation && screens.liveHint ? liveHint : screens.hint; }

void hintMayHaveChanged(const std::string& before) {
    if (liveSituation && screens.liveHint) liveHint = screens.liveHint(*liveSituation);
    if (hintNow() == before) return;
    hintChanged = true;
    wholePictureAgain = nullptr;
}

// Draws a program's screen into the layer. The seam's drawing calls write
// into the picture, which stands aside meanwhile: the game's own drawing,
// which is most of what is drawn, never pays for a screen it seldom has.
void drawLayer(const std::function<void()>& draw) {
    static ScreenCells kept;
    kept = picture;
    blankCells(picture);
    if (draw) draw();
    layer = picture;
    picture = kept;
}

const ScreenCells& withOverlay() {
    drawLayer(overlay);
    composed = picture;
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenCols; ++c)
            if (layer.cells[r][c] != 0) composed.cells[r][c] = layer.cells[r][c];
    return composed;
}

// Where `now` differs from what was shown, row by row.
void findChanges(const ScreenCells& now) {
    for (int r = 0; r < kScreenRows; ++r) {
        const Cell* row = now.cells[r];
        const Cell* was = shown.cells[r];
        RowChange& change = changes[r];
        change = {};
        if (std::memcmp(row, was, sizeof now.cells[r]) == 0) continue;
        int first = 0, end = kScreenCols;
        while (row[first] == was[first]) ++first;
        while (row[end - 1] == was[end - 1]) --end;
        change = {first, end};
    }
}

void present(const ScreenCells& cells, bool everyCell, bool withHint = true) {
    const Backend& backend = frontEnd();
    if (backend.show == nullptr) return;
    Frame frame{cells};
    if (withHint) frame.hint = hintNow();
    frame.hintChanged = hintChanged || everyCell || nothingShown || withHint != hintShown;
    hintShown = withHint;
    lastCells = &cells;
    if (backend.takesChanges) {
        if (!everyCell && !nothingShown) {
            findChanges(cells);
            frame.everyCell = false;
            frame.changes = changes;
        }
        shown = cells;
    }
    nothingShown = false;
    hintChanged = false;
    wholePictureAgain = !backend.takesChanges && withHint && &cells == &picture ? backend.show : nullptr;
    backend.show(frame);
}

}  // namespace

const ProgramScreens& programScreens() { return screens; }

void setHint(std::string hint) {
    if (hint == screens.hint) return;
    const std::string before = hintNow();
    screens.hint = std::move(hint);
    hintMayHaveChanged(before);
}

void setLiveSituation(std::optional<LiveSituation> situation) {
    if (situation == liveSituation) return;
    const std::string before = hintNow();
    liveSituation = situation;
    hintMayHaveChanged(before);
}

void setOverlay(std::function<void()> draw) {
    if (draw) wholePictureAgain = nullptr;
    overlay = std::move(draw);
}

void show() {
    // A front end that takes whole frames, with nothing over the picture
    // and the hint as it was (the headless one, every tick of a
    // simulation), is shown the picture itself, as the last time.
    if (wholePictureAgain != nullptr) {
        wholePictureAgain(kWholePicture);
        return;
    }
    present(overlay ? withOverlay() : picture, false);
}

void repaint() { present(overlay ? withOverlay() : picture, true); }

void showAlone(const std::function<void()>& draw, bool everyCell) {
    drawLayer(draw);
    present(layer, everyCell, false);
}

LastShown lastShown() { return {*lastCells, hintShown ? std::string_view(hintNow()) : std::string_view()}; }

void opened() {
    nothingShown = true;
    hintChanged = true;
    wholePictureAgain = nullptr;
}

}  // namespace platform::canvas

namespace platform {

void setProgramScreens(ProgramScreens s) {
    canvas::screens = std::move(s);
    if (canvas::liveSituation && canvas::screens.liveHint) canvas::liveHint = canvas::screens.liveHint(*canvas::liveSituation);
    canvas::hintChanged = true;
    canvas::wholePictureAgain = nullptr;
}

int lastShownRow() {
    const Backend& backend = frontEnd();
    if (backend.size == nullptr) return kScreenRows - 1;
    return std::clamp(backend.size().rows, 1, kScreenRows) - 1;
}

}  // namespace platform
