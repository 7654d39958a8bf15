// The terminal backend: ncurses for the screen and the keyboard, and, when
// built in, SDL2 gamepad buttons read alongside the keyboard. This file holds
// the screen; key_reads.cpp the key reads and sleeps, pause.cpp the pause.
//
// The game draws into a 25 x 80 picture in memory; refreshScreen copies what
// fits of it to curses, which sends the terminal only the cells that changed.
// So a window that shrinks and grows again loses nothing: the whole picture,
// with any message on it, is repainted from memory. While the terminal is
// too small for the picture, a notice stands in its place and the game is
// held inside its next key read. The program's own screens (the pause panel,
// the help, the notices) are drawn above the seam; this backend only shows
// them, from a layer over the picture.
//
// Around the picture, the terminal only: where the terminal is taller than
// the picture, a quiet line under it names the program's keys; where the
// terminal has a title (an xterm-like one, which also keeps a stack of
// titles), it names the game while the game runs. With NO_COLOR set (and
// not empty), or on a terminal without colours, no colour is asked of the
// terminal: the picture's colours become attributes (colourless_look.h).
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <cstdlib>
#include <string>
#include <string_view>

#include "backend.h"  // the backend's own, not published
#include "platform/colourless_look.h"
#include "platform/key_codes.h"
#include "platform/ncurses/key_translation.h"
#include "platform/ncurses/session.h"
#include "platform/program_screens.h"
#include "platform/screen_cells.h"
#include "platform/terminal.h"
#include "signal_guard.h"
#ifdef TENLANES_GAMEPAD
#include "platform/sdl/gamepad.h"
#endif

// Last, and without curses' function-like macros (clear, move, refresh, ...),
// which would rewrite ordinary C++ names.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>  // tputs

namespace platform {

namespace backend {
ScreenCells picture;
ProgramScreens screens;
}  // namespace backend

namespace {

using namespace backend;
using session::EndReason;
using session::RunEnded;

bool screenOpen = false;
bool noDelayOn = false;
bool colourless = false;
std::function<void()> overlay;
std::string windowTitle;
// What leaving the screen sends: the title as it was (before endwin), and
// a clear screen on a terminal without an alternate one (after it).
std::string titleBackBytes;
std::string clearBytes;
// What a program's screen draws; a cell left 0 shows the picture under it.
ScreenCells overlayCells;
// Where the seam's drawing calls write: the picture, or while a program's
// screen is drawn, its layer.
ScreenCells* drawTarget = &picture;

// Draws a program's screen into the overlay layer, from a blank one.
void drawIntoOverlay(const std::function<void()>& draw) {
    blankCells(overlayCells);
    drawTarget = &overlayCells;
    draw();
    drawTarget = &picture;
}

// Esc cancels a placement at once instead of after curses' usual second.
constexpr int kEscapeDelayMs = 25;

short cursesColour(Colour c) {
    switch (c) {
        case Colour::Black: return COLOR_BLACK;
        case Colour::Red: return COLOR_RED;
        case Colour::Green: return COLOR_GREEN;
        case Colour::Yellow: return COLOR_YELLOW;
        case Colour::Blue: return COLOR_BLUE;
        case Colour::Magenta: return COLOR_MAGENTA;
        case Colour::Cyan: return COLOR_CYAN;
        case Colour::White: return COLOR_WHITE;
    }
    return COLOR_WHITE;
}

int padKey() {
#ifdef TENLANES_GAMEPAD
    return gamepad::readKey();
#else
    return kNoKey;
#endif
}

std::string restoreBytes;
int appendRestoreByte(int ch) {
    restoreBytes.push_back(static_cast<char>(ch));
    return ch;
}

const char* capabilityText(const char* name) {
    const char* s = tigetstr(name);
    return s == nullptr || s == reinterpret_cast<const char*>(-1) || s[0] == '\0' ? nullptr : s;
}

// The terminal's own bytes for a capability, with its padding; empty if it
// has none.
std::string capabilityBytes(const char* name) {
    restoreBytes.clear();
    if (const char* s = capabilityText(name)) tputs(s, LINES, appendRestoreByte);
    return restoreBytes;
}

// xterm's window operations: keep the title on the terminal's stack, and
// take it back.
constexpr const char* kPushTitle = "\033[22;0t";
constexpr const char* kPopTitle = "\033[23;0t";

// A terminal with a title (terminfo's XT flag, which tmux also goes by)
// shows `windowTitle` on it; the old one is kept on the title stack.
bool setsTitle() { return !windowTitle.empty() && tigetflag("XT") > 0; }

// On a terminal without an alternate screen (the Linux console, vt100) the
// last picture would stay under the shell's prompt: leaving clears it, so
// that the prompt and the program's last line stand on a clean screen.
std::string makeClearBytes() { return capabilityText("rmcup") == nullptr ? capabilityBytes("clear") : ""; }

// What endwin would send, made once while curses is at hand: attributes and
// colours off, keypad back to normal, cursor shown, the old title and the
// main screen back, or a clean screen.
std::string makeRestoreBytes() {
    std::string bytes;
    for (const char* capability : {"sgr0", "op", "rmkx", "cnorm"})
        if (!(colourless && std::string_view(capability) == "op")) bytes += capabilityBytes(capability);
    bytes += titleBackBytes;
    bytes += capabilityBytes("rmcup");
    bytes += clearBytes;
    return bytes;
}

void writeAll(const std::string& bytes) {
    std::fflush(stdout);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

// The terminal has hung up, or its descriptor has gone bad: every read would
// give nothing at once, for ever.
bool terminalGone() {
    pollfd fds[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}};
    if (poll(fds, 2, 0) <= 0) return false;
    return std::any_of(std::begin(fds), std::end(fds), [](const pollfd& f) {
        return (f.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    });
}

// The attributes a cell is drawn with: its colour pair and bold, or without
// colour the attributes that stand for them.
chtype attributesOf(Cell c) {
    if (!colourless) return COLOR_PAIR(cellPair(c)) | (cellBold(c) ? A_BOLD : A_NORMAL);
    const CellLook look = colourlessLook(c);
    return (look.bold ? A_BOLD : A_NORMAL) | (look.reverse ? A_REVERSE : A_NORMAL) |
           (look.underline ? A_UNDERLINE : A_NORMAL) | (look.dim ? A_DIM : A_NORMAL);
}

chtype toChtype(Cell c) {
    // A null chtype would end addchnstr's copy; a never-written cell is blank.
    return static_cast<unsigned char>(shownChar(c)) | attributesOf(c);
}

// Copies as much of the picture as the terminal shows into curses' screen,
// with the overlay layer's cells over it when `withOverlay`.
void copyCells(const ScreenCells& cells, bool withOverlay) {
    const int rows = std::min(LINES, kScreenRows);
    const int cols = std::min(COLS, kScreenCols);
    chtype line[kScreenCols];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const Cell over = withOverlay ? overlayCells.cells[r][c] : 0;
            line[c] = toChtype(over != 0 ? over : cells.cells[r][c]);
        }
        mvwaddchnstr(stdscr, r, 0, line, cols);
    }
}

// The quiet line under the picture, where the terminal has a row for it.
void drawHint() {
    if (screens.hint.empty() || LINES <= kScreenRows) return;
    wmove(stdscr, kScreenRows, 0);
    wclrtoeol(stdscr);
    wattron(stdscr, A_DIM);
    mvwaddnstr(stdscr, kScreenRows, 0, screens.hint.c_str(), COLS);
    wattroff(stdscr, A_DIM);
}

void copyPicture() {
    if (overlay) drawIntoOverlay(overlay);
    copyCells(picture, static_cast<bool>(overlay));
    drawHint();
}

void showSizeNotice() {
    const int cols = COLS, rows = LINES;
    showAlone([&] {
        if (screens.tooSmall) screens.tooSmall(cols, rows);
    }, true);
}

// Curses learns of a new size only inside its own reads and refreshes; a
// long sleep asks the terminal directly, so a resize is answered at once.
bool followSizeChange() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
        return false;
    if (ws.ws_row == LINES && ws.ws_col == COLS) return false;
    resizeterm(ws.ws_row, ws.ws_col);
    return true;
}

void afterResize() {
    if (largeEnough())
        repaintAll();
    else
        holdWhileTooSmall();
}

timespec plusMs(timespec t, long ms) {
    t.tv_sec += ms / 1000;
    t.tv_nsec += (ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The keys the terminal has sent, taken from it at every key read and every
// step of a sleep: a paste of thousands of characters never fills the
// terminal's own input queue, where it would hold back even Ctrl-C. The
// game still takes one key a read from here. Beyond this many, keys are
// dropped, as a terminal drops what its full queue cannot take.
std::deque<int> typed;
constexpr std::size_t kMostTyped = std::size_t{1} << 16;

void takeTyped() {
    wtimeout(stdscr, 0);
    for (int k = wgetch(stdscr); k != ERR; k = wgetch(stdscr))
        if (typed.size() < kMostTyped) typed.push_back(k);
    restoreReadMode();
}

// The oldest key typed, waiting up to `waitMs` for one; ERR for none.
int nextTyped(int waitMs) {
    takeTyped();
    if (typed.empty() && waitMs != 0) {
        wtimeout(stdscr, waitMs);
        const int k = wgetch(stdscr);
        restoreReadMode();
        return k;
    }
    if (typed.empty()) return ERR;
    const int k = typed.front();
    typed.pop_front();
    return k;
}

}  // namespace

namespace session {

void setWindowTitle(std::string title) { windowTitle = std::move(title); }

}  // namespace session

namespace backend {

void throwIfEnded() {
    if (int sig = guard::pendingSignal(); sig != 0) throw RunEnded(EndReason::Signal, sig);
    if (terminalGone()) {
        guard::noteTerminalGone();
        throw RunEnded(EndReason::HangUp);
    }
}

bool largeEnough() { return LINES >= kScreenRows && COLS >= kScreenCols; }

void showPicture() {
    copyPicture();
    wrefresh(stdscr);
}

void repaintAll() {
    werase(stdscr);
    copyPicture();
    clearok(curscr, TRUE);
    wrefresh(stdscr);
}

void setOverlay(std::function<void()> draw) { overlay = std::move(draw); }

void showAlone(const std::function<void()>& draw, bool repaint) {
    drawIntoOverlay(draw);
    werase(stdscr);
    copyCells(overlayCells, false);
    if (repaint) clearok(curscr, TRUE);
    wrefresh(stdscr);
}

void restoreReadMode() { wtimeout(stdscr, noDelayOn ? 0 : -1); }

void dropTyped() {
    flushinp();
    typed.clear();
}

bool readsDoNotWait() { return noDelayOn; }

// No tick runs and no key reaches the game while the notice stands. q (or
// the pad's quit button) quits from it; other keys are dropped.
void holdWhileTooSmall() {
    if (largeEnough()) return;
    showSizeNotice();
    while (!largeEnough()) {
        throwIfEnded();
        if (padKey() == key::Quit) throw RunEnded(EndReason::Quit);
        const int k = nextTyped(kWakeMs);
        if (translateKey(k) == key::Quit) throw RunEnded(EndReason::Quit);
        if ((k == KEY_RESIZE || followSizeChange()) && !largeEnough()) showSizeNotice();
    }
    restoreReadMode();
    repaintAll();
}

PlayerKey nextPlayerKey(int waitMs) {
    PlayerKey key;
    const int pad = padKey();
    if (pad != kNoKey) {
#ifdef TENLANES_GAMEPAD
        if (pad == gamepad::kStartButton) {
            key.hold = ProgramKey::Pause;
            return key;
        }
#endif
        key.code = pad;
        return key;
    }
    key.raw = nextTyped(waitMs);
    if (key.raw == KEY_RESIZE) {
        afterResize();
        return key;
    }
    key.hold = holdKey(key.raw);
    if (key.hold == ProgramKey::None) key.code = translateKey(key.raw);
    return key;
}

void sleepInSteps(int ms, const std::function<void()>& eachStep) {
    throwIfEnded();
    if (ms <= 0) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const timespec deadline = plusMs(now, ms);
    while (before(now, deadline)) {
        timespec wake = plusMs(now, kWakeMs);
        if (before(deadline, wake)) wake = deadline;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
        throwIfEnded();
        takeTyped();
        if (followSizeChange()) afterResize();
        if (eachStep) eachStep();
        clock_gettime(CLOCK_MONOTONIC, &now);
    }
}

}  // namespace backend

// The seam's calls, handed to the program through terminalSeam().
namespace terminal_seam {

void initScreen() {
    termios modes{};
    if (tcgetattr(STDOUT_FILENO, &modes) == 0) guard::install(STDOUT_FILENO, modes);
#ifdef TENLANES_GAMEPAD
    // Before curses owns the terminal, so nothing SDL says lands on the screen.
    gamepad::start();
#endif
    // newterm, unlike initscr, hands a failure back instead of printing and
    // exiting.
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        guard::remove();
#ifdef TENLANES_GAMEPAD
        gamepad::stop();
#endif
        throw RunEnded(EndReason::NoTerminal);
    }
    set_term(screen);
    screenOpen = true;
    // Ctrl-C, Ctrl-\ and Ctrl-Z leave the keys typed before them in the
    // queue. Were the queue emptied when the signal comes, a read that curses
    // starts after seeing keys there would wait for ever: the handler lets the
    // read go on, and nothing more is typed.
    noqiflush();
    // NO_COLOR asks for no colour; a terminal without colours (vt100) gets
    // the same attributes instead of colours it would drop.
    const char* noColour = std::getenv("NO_COLOR");
    colourless = (noColour != nullptr && noColour[0] != '\0') || !has_colors();
    titleBackBytes = setsTitle() ? kPopTitle : "";
    clearBytes = makeClearBytes();
    guard::setRestoreBytes(makeRestoreBytes());
    if (setsTitle()) {
        std::string title = kPushTitle;
        title += "\033]2;";
        title += windowTitle;
        title += '\007';
        writeAll(title);
    }
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscapeDelayMs);
    blankCells(picture);
}

void setNoDelay(bool on) {
    noDelayOn = on;
    nodelay(stdscr, on ? TRUE : FALSE);
}
void setKeypad(bool on) {
    keypad(stdscr, on ? TRUE : FALSE);
    if (on) teachKeypad();
}
void noEcho() { noecho(); }
void noNewlineTranslation() { nonl(); }
void setCursorVisibility(int v) { curs_set(v); }
// Without colour the terminal is never asked for any: its colours stay as
// the player set them, and no colour sequence is sent.
void startColour() {
    if (!colourless) start_color();
}
void initPair(int pair, Colour fg, Colour bg) {
    if (!colourless) init_pair(static_cast<short>(pair), cursesColour(fg), cursesColour(bg));
}

// Safe to call twice: the program calls it again after a run that ended by
// an exception.
void closeScreen() {
    if (!screenOpen) return;
    screenOpen = false;
    writeAll(titleBackBytes);
    endwin();
    writeAll(clearBytes);
    guard::remove();
#ifdef TENLANES_GAMEPAD
    gamepad::stop();
#endif
}

void clearScreen() { blankCells(*drawTarget); }
void putCell(int row, int col, Cell c) { putCellAt(*drawTarget, row, col, c); }
void putCells(int row, int col, std::span<const Cell> cells) { putCellsAt(*drawTarget, row, col, cells); }
void putText(int row, int col, std::string_view text) { putTextAt(*drawTarget, row, col, text); }


// Only while the picture fits: otherwise the notice stays until the next
// read holds the game. While a recording catches up, nothing is shown.
void refreshScreen() {
    if (backend::largeEnough() && !backend::catchingUp()) backend::showPicture();
}

}  // namespace terminal_seam

void setProgramScreens(ProgramScreens s) { backend::screens = std::move(s); }

namespace session {

const SeamCalls& terminalSeam() {
    namespace t = terminal_seam;
    static constexpr SeamCalls calls{
        t::initScreen, t::setNoDelay, t::setKeypad, t::noEcho,     t::noNewlineTranslation, t::setCursorVisibility,
        t::startColour, t::initPair,  t::closeScreen, t::readKey, t::flushInput,           t::clearScreen,
        t::putCell,    t::putCells,   t::putText,   t::refreshScreen, t::sleepMs,
    };
    return calls;
}

}  // namespace session
}  // namespace platform
