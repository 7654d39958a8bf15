// The terminal backend's screen: opened with newterm, set up as the game
// asks, and shown a frame at a time. Curses keeps what the terminal shows
// and sends it only the cells that changed; a frame's rows that did not
// change are not even copied to it. So a window that shrinks and grows again
// loses nothing: the canvas holds the picture, and the front end is asked
// to show all of it again.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/colourless_look.h"
#include "platform/ncurses/key_translation.h"
#include "platform/run_ended.h"
#include "platform/screen_cells.h"
#include "platform/signal_guard.h"
#include "platform/terminal.h"
#include "terminal_parts.h"  // the backend's own, not published
#ifdef TENLANES_GAMEPAD
#include "platform/sdl/gamepad.h"
#endif

// Last, and without curses' function-like macros (clear, move, refresh, ...),
// which would rewrite ordinary C++ names.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>  // tputs

namespace platform::terminal {
namespace {

bool screenOpen = false;
bool colourless = false;
std::string windowTitle;
// What leaving the screen sends: the title as it was (before endwin), and
// a clear screen on a terminal without an alternate one (after it).
std::string titleBackBytes;
std::string clearBytes;
// The set-up curses has been given, to hand it only what changes.
ScreenSetUp applied;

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

// As much of row `r` of the frame as the terminal shows, into curses' screen.
void copyRow(const ScreenCells& cells, int r, int cols) {
    chtype line[kScreenCols];
    for (int c = 0; c < cols; ++c) line[c] = toChtype(cells.cells[r][c]);
    mvwaddchnstr(stdscr, r, 0, line, cols);
}

// The quiet line under the picture, where the terminal has a row for it;
// an empty hint leaves the row blank. Curses sends it only when it changed,
// and the cursor is left at its end, or at the start of the picture's last
// row without one.
void drawHint(std::string_view hint, int lastRow) {
    if (LINES > kScreenRows) {
        wmove(stdscr, kScreenRows, 0);
        wclrtoeol(stdscr);
        if (!hint.empty()) {
            wattron(stdscr, A_DIM);
            mvwaddnstr(stdscr, kScreenRows, 0, hint.data(), std::min(COLS, static_cast<int>(hint.size())));
            wattroff(stdscr, A_DIM);
            return;
        }
    }
    wmove(stdscr, lastRow, 0);
}

}  // namespace

void throwIfEnded() {
    if (int sig = guard::pendingSignal(); sig != 0) throw RunEnded(EndReason::Signal, sig);
    if (terminalGone()) {
        guard::noteTerminalGone();
        throw RunEnded(EndReason::HangUp);
    }
}

bool followSizeChange() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    if (ws.ws_row == LINES && ws.ws_col == COLS) return false;
    resizeterm(ws.ws_row, ws.ws_col);
    return true;
}

ScreenSize size() { return {COLS, LINES}; }

void open(const OpenSettings& settings) {
    windowTitle = settings.title;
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
    applied = ScreenSetUp{};
    forgetTyped();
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
}

// What the game asks of the screen, handed to curses as it changes. Without
// colour the terminal is never asked for any: its colours stay as the player
// set them, and no colour sequence is sent. The key reads set their own
// waits, so no-delay is the key feed's alone.
void setUp(const ScreenSetUp& now, std::string_view) {
    if (!screenOpen) return;
    if (now.keypad != applied.keypad) {
        keypad(stdscr, now.keypad ? TRUE : FALSE);
        if (now.keypad) teachKeypad();
    }
    if (now.echo != applied.echo) now.echo ? echo() : noecho();
    if (now.newlineTranslation != applied.newlineTranslation) now.newlineTranslation ? nl() : nonl();
    if (now.cursor != applied.cursor) curs_set(now.cursor);
    if (now.colour && !colourless) {
        if (!applied.colour) start_color();
        for (std::size_t pair = 1; pair < now.pairSet.size(); ++pair) {
            const PairColours& p = now.pairs[pair];
            const PairColours& was = applied.pairs[pair];
            if (!now.pairSet[pair] || (applied.colour && applied.pairSet[pair] && p.fg == was.fg && p.bg == was.bg))
                continue;
            init_pair(static_cast<short>(pair), cursesColour(p.fg), cursesColour(p.bg));
        }
    }
    applied = now;
}

// Safe to call twice: the program calls it again after a run that ended by
// an exception.
void close() {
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

void show(const Frame& frame) {
    if (!screenOpen) return;
    const int rows = std::min(LINES, kScreenRows);
    const int cols = std::min(COLS, kScreenCols);
    if (frame.everyCell) werase(stdscr);
    for (int r = 0; r < rows; ++r)
        if (frame.everyCell || frame.changes[r].first < frame.changes[r].end) copyRow(frame.cells, r, cols);
    drawHint(frame.hint, rows - 1);
    if (frame.everyCell) clearok(curscr, TRUE);
    wrefresh(stdscr);
}

}  // namespace platform::terminal
