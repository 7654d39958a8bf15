"""Reads the game's 80 x 25 cells back out of a screendump and holds them to
the simulator's pictures, cell for cell: each cell's pixels must be black or
its colour pair's foreground (blended onto black), a blank cell all black,
every other cell not, and one character in one colour the same pixels
wherever it stands, two characters in one colour never the same pixels. So a
cropped, shifted, scaled or garbled picture, a wrong colour or a wrong
character does not pass, whatever the font.
"""

import subprocess

ROWS, COLUMNS = 25, 80

NORMAL = [0x000000, 0xaa0000, 0x00aa00, 0xaa5500, 0x0000aa, 0xaa00aa, 0x00aaaa, 0xaaaaaa]
BRIGHT = [0x555555, 0xff5555, 0x55ff55, 0xffff55, 0x5555ff, 0xff55ff, 0x55ffff, 0xffffff]
# The colour pairs' foregrounds, by the simulator's colour digit: pair 0 is
# curses' default white, then white, red, blue, green, yellow, cyan, all on
# black.
PAIR_COLOUR = [7, 7, 1, 4, 2, 3, 6]


def foreground(code):
    if code.isdigit():
        return NORMAL[PAIR_COLOUR[int(code)]]
    return BRIGHT[PAIR_COLOUR[ord(code) - ord("a")]]


class Frames(list):
    """The simulator's pictures, found by which of their cells are blank."""

    def __init__(self, frames):
        super().__init__(frames)
        self.by_blanks = {}
        for i, frame in enumerate(self):
            self.by_blanks.setdefault(blanks(frame[0]), []).append(i)


def blanks(rows):
    return tuple(tuple(ch == " " for ch in row) for row in rows)


def sim_frames(sim, seed, ticks, keys=None):
    """The simulator's pictures: a list of (rows of characters, rows of colour
    codes, the number of the last key read before it)."""
    command = [sim, "--seed", str(seed), "--ticks", str(ticks), "--frames"]
    if keys:
        command += ["--keys", keys]
    out = subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True).stdout.split("\n")
    frames = []
    i = 0
    while i < len(out):
        if out[i].startswith("frame "):
            chars = out[i + 1:i + 1 + ROWS]
            colours = out[i + 1 + ROWS:i + 1 + 2 * ROWS]
            frames.append((chars, colours, int(out[i].split()[-1])))
            i += 1 + 2 * ROWS
        else:
            i += 1
    return Frames(frames)


class Cells:
    """A screendump cut into cells of one geometry."""

    def __init__(self, width, height, pixels, cell_w, cell_h, left, top, rows):
        self.geometry = (cell_w, cell_h, left, top, rows)
        stride = width * 3
        self.blocks = []
        self.outside_black = True
        for r in range(ROWS):
            row = []
            for c in range(COLUMNS):
                x0, y0 = left + c * cell_w, top + r * cell_h
                block = b"".join(pixels[(y0 + y) * stride + x0 * 3:(y0 + y) * stride + (x0 + cell_w) * 3]
                                 for y in range(cell_h))
                row.append(block)
            self.blocks.append(row)
        # Outside the picture: black.
        for y in range(height):
            line = pixels[y * stride:(y + 1) * stride]
            if top <= y < top + rows * cell_h:
                if any(line[:left * 3]) or any(line[(left + COLUMNS * cell_w) * 3:]):
                    self.outside_black = False
                    break
            elif any(line):
                self.outside_black = False
                break
        # What colours each block holds: the highest value of each channel.
        self.peaks = {}
        for row in self.blocks:
            for block in row:
                if block not in self.peaks:
                    self.peaks[block] = (max(block[0::3]), max(block[1::3]), max(block[2::3]))

    def blanks(self):
        return tuple(tuple(not any(self.peaks[block]) for block in row) for row in self.blocks)

    def matches(self, frame):
        """None when the cells show frame, else why not."""
        if not self.outside_black:
            return "something is drawn outside the 80 x 25 cells"
        chars, colours = frame[0], frame[1]
        glyph = {}
        owner = {}
        for r in range(ROWS):
            for c in range(COLUMNS):
                ch, code = chars[r][c], colours[r][c]
                block = self.blocks[r][c]
                peak = self.peaks[block]
                if ch == " ":
                    if any(peak):
                        return f"row {r}, column {c} should be blank"
                    continue
                if not any(peak):
                    return f"row {r}, column {c} should show '{ch}'"
                fg = foreground(code)
                want = ((fg >> 16) & 255, (fg >> 8) & 255, fg & 255)
                if any(p > w for p, w in zip(peak, want)):
                    return f"row {r}, column {c} ('{ch}') is not in colour {fg:06x}"
                key = (ch, fg)
                if glyph.setdefault(key, block) != block:
                    return f"row {r}, column {c}: '{ch}' is drawn two ways"
                other = owner.setdefault((block, fg), ch)
                if other != ch:
                    return f"row {r}, column {c}: '{ch}' looks like '{other}'"
        return None


def drawn_box(width, height, pixels):
    """The box around every pixel that is not black: left, top, right, bottom."""
    stride = width * 3
    rows = [y for y in range(height) if any(pixels[y * stride:(y + 1) * stride])]
    columns = [x for x in range(width) if any(pixels[x * 3 + y * stride] | pixels[x * 3 + 1 + y * stride] |
                                             pixels[x * 3 + 2 + y * stride] for y in rows)]
    return columns[0], rows[0], columns[-1], rows[-1]


def geometries(width, height, box):
    """The cell sizes and places an 80 x 25 picture centred on the screen may
    have, with the key-hint line under it or not (rows 25 or 26), whose
    first column, first row and last row hold what is drawn."""
    left_x, top_y, _, bottom_y = box
    for rows in (ROWS + 1, ROWS):
        for cell_w in range(width // COLUMNS, 0, -1):
            for cell_h in range(height // rows, 0, -1):
                for left in {(width - COLUMNS * cell_w) // 2, (width - COLUMNS * cell_w + 1) // 2}:
                    for top in {(height - rows * cell_h) // 2, (height - rows * cell_h + 1) // 2}:
                        if (left <= left_x < left + cell_w and top <= top_y < top + cell_h and
                                top + (rows - 1) * cell_h <= bottom_y < top + rows * cell_h):
                            yield cell_w, cell_h, left, top, rows


def find_frame(dump, frames):
    """The index of the simulator's picture the screendump shows, with the
    cells' geometry, or (None, why) when it shows none of them."""
    width, height, pixels = dump
    if not any(pixels):
        return None, "the screen is black"
    why = "no cell size fits what is drawn"
    for geometry in geometries(width, height, drawn_box(width, height, pixels)):
        cells = Cells(width, height, pixels, *geometry)
        if not cells.outside_black:
            continue
        # Only the pictures blank where the screen is are looked at closely.
        candidates = frames.by_blanks.get(cells.blanks(), [])
        if not candidates:
            why = f"with cells of {geometry[0]} x {geometry[1]}: no picture is blank where the screen is"
        for i in candidates:
            reason = cells.matches(frames[i])
            if reason is None:
                return i, geometry
            why = f"with cells of {geometry[0]} x {geometry[1]}: {reason}"
    return None, why
