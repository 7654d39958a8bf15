/*
 * Builds a picture in layers, each call drawing over the ones before.
 */
#include "ui/picture.h"

#include "platform/terminal.h"
#include "ui/battlefield_view.h"
#include "ui/panels.h"

void drawPicture() {
    platform::clearScreen();
    drawTerrain();
    drawStatusPanel();
    drawBuildBar();
    drawEnemies();
    drawTowers();
}
