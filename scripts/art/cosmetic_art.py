#!/usr/bin/env python3
"""Writes the text-grid sources of the cosmetic pictures into assets/art_src:
the town tile sheet, the eight nine-slice frame images, the avatars and the
hero portraits. art_build then turns them into PNGs:

    python3 scripts/art/cosmetic_art.py
    fernwhisk --tool=art_build

Every picture is drawn here from a few shapes on a character grid, so the
sources stay readable and a colour change is one palette line.
"""
import math
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SRC = os.path.join(ROOT, "assets", "art_src")


class Grid:
    def __init__(self, w, h=None, fill="."):
        self.w, self.h = w, h or w
        self.rows = [[fill] * self.w for _ in range(self.h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.rows[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(self.h):
            for x in range(self.w):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                    self.set(x, y, c)

    def tri(self, pts, c):
        (ax, ay), (bx, by), (cx, cy) = pts
        def side(px, py, x0, y0, x1, y1):
            return (px - x1) * (y0 - y1) - (x0 - x1) * (py - y1)
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                d1 = side(px, py, ax, ay, bx, by)
                d2 = side(px, py, bx, by, cx, cy)
                d3 = side(px, py, cx, cy, ax, ay)
                if not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0)):
                    self.set(x, y, c)

    def text(self):
        return ["".join(r) for r in self.rows]


def source(path, kind, name, size, pal, grids, outline="2a1a33", extra=()):
    """kind "still": one picture of the "front" grid; kind "pieces": a sheet of
    `columns` x `rows` cells (from `extra`) with grid "tile:N" in cell N,
    counted row by row, and "flat:N" the same without the outline. Written as
    the art builder's sprite and atlas kinds."""
    extra = list(extra)
    lines = ["# Written by scripts/art/cosmetic_art.py; edit the generator, not this file."]
    if kind == "pieces":
        settings = dict(e.split(" ", 1) for e in extra)
        columns, rows = int(settings.pop("columns")), int(settings.pop("rows"))
        lines += ["kind atlas", f"name {name}", f"size {size}",
                  f"width {columns * size}", f"height {rows * size}"]
        lines += [f"{k} {v}" for k, v in settings.items()]
    else:
        lines += ["kind sprite", f"name {name}", f"size {size}"] + extra
    if outline != "none":
        lines.append(f"outline {outline}")
    lines += [f"pal {k} {v}" for k, v in pal.items()]
    for gname, g in grids:
        if kind == "pieces":
            flat = gname.startswith("flat:")
            cell = int(gname.split(":", 1)[1])
            x, y = (cell % columns) * size, (cell // columns) * size
            lines.append(f"piece {x} {y} {size} {size}" + (" flat" if flat else ""))
        else:
            lines.append(f"grid {gname}")
        lines += g.text()
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


# --- Town tile sheet ----------------------------------------------------------

TOWN_PAL = {
    "g": "5c9a48", "G": "4a8a3c", "h": "76b25a", "y": "ffe680", "w": "fff6e0", "p": "ff9fd0",
    "d": "b08850", "D": "8c6a3c", "s": "c8a878",
    "o": "d86a2a", "O": "f0a040", "r": "a04020", "t": "6a4428", "T": "4e3020",
    "k": "3c7a38", "K": "2a5a2a", "l": "8fd16a", "m": "e84a4a", "M": "fff0e0",
    "f": "c89858", "F": "9a7040", "b": "ffc84a", "B": "c08a20", "e": "3a2630",
    "a": "ff7a7a", "c": "ffd54a", "v": "8dff9a", "u": "7df3ff", "i": "c08aff",
    "n": "9aa0b0", "N": "6a7080", "q": "7fd8ff", "Q": "c9f3ff", "x": "fff3a8",
    "z": "8a5a3c", "Z": "5a3a2a",
}


def grass(variant):
    g = Grid(16, fill="g")
    import random
    rnd = random.Random(11 + variant)
    for _ in range(10):
        g.set(rnd.randrange(16), rnd.randrange(16), "G")
    for _ in range(6):
        g.set(rnd.randrange(16), rnd.randrange(16), "h")
    if variant == 1:
        for (x, y, c) in [(4, 5, "y"), (11, 10, "w"), (7, 13, "p"), (13, 3, "y")]:
            g.set(x, y, c)
            g.set(x, y + 1, "k")
    if variant == 2:
        for x0 in (3, 9, 12):
            for dy in range(3):
                g.set(x0, 12 - dy, "K")
                g.set(x0 + 1, 11 - dy, "h")
    return g


def path_tile():
    g = Grid(16, fill="d")
    import random
    rnd = random.Random(5)
    for _ in range(14):
        g.set(rnd.randrange(16), rnd.randrange(16), "D")
    for _ in range(8):
        g.set(rnd.randrange(16), rnd.randrange(16), "s")
    return g


def tree_top(leaf, dark, light):
    g = Grid(16)
    g.disc(8, 9, 7, dark)
    g.disc(7.5, 8.5, 6, leaf)
    g.disc(6, 6, 2.5, light)
    g.rect(7, 15, 8, 15, "t")
    return g


def tree_trunk():
    g = Grid(16)
    g.ellipse(8, 2, 6, 3, "o")
    g.rect(6, 0, 9, 13, "t")
    g.rect(7, 0, 7, 12, "T")
    g.ellipse(8, 14, 4, 1.5, "G")
    return g


def bush():
    g = Grid(16)
    g.ellipse(8, 10, 7, 5.5, "K")
    g.ellipse(8, 9.5, 6, 4.5, "k")
    g.disc(6, 8, 2, "l")
    g.set(10, 10, "m")
    g.set(5, 11, "m")
    return g


def autumn_shrub():
    g = Grid(16)
    g.ellipse(8, 10, 7, 5, "r")
    g.ellipse(8, 9.5, 6, 4, "o")
    g.disc(6, 8, 2, "O")
    return g


def sprout():
    g = Grid(16)
    g.rect(7, 8, 8, 14, "k")
    g.ellipse(5, 7, 3, 1.6, "l")
    g.ellipse(11, 6, 3, 1.6, "l")
    g.ellipse(8, 14.5, 3, 1, "D")
    return g


def pine():
    g = Grid(16)
    g.tri([(8, 0), (2, 8), (14, 8)], "k")
    g.tri([(8, 3), (1, 13), (15, 13)], "K")
    g.tri([(8, 4), (3, 12), (13, 12)], "k")
    g.rect(7, 13, 8, 15, "t")
    return g


def mushrooms():
    g = Grid(16)
    for (cx, cy, r) in [(5, 9, 3.5), (11, 11, 2.5)]:
        g.rect(int(cx) - 1, int(cy), int(cx), int(cy + r + 1), "M")
        g.ellipse(cx, cy, r, r * 0.7, "m")
        g.set(int(cx) - 1, int(cy) - 1, "M")
    return g


def arch(part):
    g = Grid(16)
    bands = ["a", "c", "v", "u", "i"]
    cx, cy = {0: 24, 1: 8, 2: -8}[part], 16
    for i, c in enumerate(bands):
        g.disc(cx, cy, 22 - 2 * i, c)
    g.disc(cx, cy, 12, ".")
    return g


def lamp():
    g = Grid(16)
    g.rect(7, 5, 8, 15, "N")
    g.rect(5, 14, 10, 15, "n")
    g.rect(5, 1, 10, 6, "n")
    g.rect(6, 2, 9, 5, "x")
    g.rect(7, 3, 8, 4, "w")
    g.rect(6, 0, 9, 0, "N")
    return g


def fence():
    g = Grid(16)
    for x in (2, 7, 12):
        g.rect(x, 4, x + 1, 15, "f")
        g.set(x, 3, "f")
    g.rect(0, 7, 15, 8, "F")
    g.rect(0, 12, 15, 12, "F")
    return g


def fountain(part):
    g = Grid(16)
    if part == 0:
        g.rect(7, 6, 8, 15, "n")
        g.ellipse(8, 6, 4, 1.5, "N")
        for (x, y) in [(5, 3), (10, 3), (4, 5), (11, 5), (7, 1), (8, 2)]:
            g.set(x, y, "q")
        g.set(8, 0, "Q")
    else:
        g.ellipse(8, 7, 8, 5, "N")
        g.ellipse(8, 6, 7, 3.5, "n")
        g.ellipse(8, 6, 6, 2.5, "q")
        g.rect(7, 0, 8, 3, "n")
        g.rect(2, 10, 13, 12, "N")
    return g


def beehive():
    g = Grid(16)
    for i, (w, y) in enumerate([(3, 3), (5, 5), (6, 7), (6, 9), (5, 11), (4, 13)]):
        g.rect(8 - w, y, 7 + w, y + 1, "b" if i % 2 == 0 else "B")
    g.disc(8, 11, 1.5, "e")
    g.rect(7, 0, 8, 2, "t")
    return g


def target():
    g = Grid(16)
    g.rect(7, 12, 8, 15, "t")
    for r, c in [(6.5, "w"), (5, "m"), (3.5, "w"), (2, "m")]:
        g.disc(8, 7, r, c)
    return g


def barrel(part):
    g = Grid(16)
    x0 = 3 if part == 0 else 1
    g.rect(x0, 3, x0 + 10, 15, "z")
    g.rect(x0 + 1, 2, x0 + 9, 2, "Z")
    for y in (5, 12):
        g.rect(x0, y, x0 + 10, y, "N")
    g.rect(x0 + 2, 3, x0 + 8, 3, "q")
    for y in range(6, 12):
        g.set(x0 + 3, y, "Z")
    return g


def write_town():
    grids = [("flat:0", grass(0)), ("flat:1", grass(1)), ("flat:2", grass(2)), ("flat:25", path_tile()),
             ("tile:3", tree_top("o", "r", "O")), ("tile:15", tree_trunk()),
             ("tile:5", bush()), ("tile:17", sprout()), ("tile:27", autumn_shrub()), ("tile:28", pine()),
             ("tile:29", mushrooms()), ("tile:44", arch(0)), ("tile:45", arch(1)), ("tile:46", arch(2)),
             ("tile:47", lamp()), ("tile:81", fence()), ("tile:92", fountain(0)), ("tile:104", fountain(1)),
             ("tile:94", beehive()), ("tile:95", target()), ("tile:130", barrel(0)), ("tile:131", barrel(1))]
    source(os.path.join(SRC, "cosmetics_town.txt"), "pieces", "town", 16, TOWN_PAL, grids,
           extra=["path assets/cosmetics/town.png", "columns 12", "rows 11"])


# --- Frames -------------------------------------------------------------------

FRAMES = {
    # name: (dark, main, light, accent, motif)
    "vine": ("2e5a22", "6fbf4a", "b6f27a", "e8ff8a", "leaf"),
    "pebble": ("4a4a56", "9a9aa8", "d0d0da", "7a7a88", "dot"),
    "honey": ("8a5a10", "f2b33a", "ffe08a", "fff3c0", "hex"),
    "frost": ("3a6a9a", "8fd8ff", "dff6ff", "ffffff", "flake"),
    "ember": ("7a2a10", "ff7a3a", "ffcf5a", "fff0a0", "flame"),
    "sakura": ("a04a70", "ff9ec8", "ffd6ea", "ffffff", "petal"),
    "starry": ("2a2270", "8a7aff", "c9c0ff", "fff3a8", "star"),
    "aurora": ("1a6a5a", "5affc8", "ff9df5", "c9f3ff", "band"),
}


def frame_grid(motif):
    g = Grid(24, fill="f")
    for i in range(24):
        for j in (0, 23):
            g.set(i, j, "d")
            g.set(j, i, "d")
        for j in (1, 22):
            g.set(i, j, "m")
            g.set(j, i, "m")
        for j in (2, 21):
            g.set(i, j, "l")
            g.set(j, i, "l")
    # The motif at the corners and the middles of the sides, inside the 8-px margins.
    spots = [(3, 3), (20, 3), (3, 20), (20, 20)]
    for (x, y) in spots:
        if motif == "leaf":
            g.set(x, y, "a"); g.set(x + (1 if x < 12 else -1), y, "m"); g.set(x, y + (1 if y < 12 else -1), "m")
        elif motif == "dot":
            g.rect(x - 1, y - 1, x, y, "a")
        elif motif == "hex":
            g.set(x, y, "a"); g.set(x + 1, y, "a"); g.set(x, y + 1, "m"); g.set(x + 1, y + 1, "m")
        elif motif == "flake":
            g.set(x, y, "a"); g.set(x - 1, y, "l"); g.set(x + 1, y, "l"); g.set(x, y - 1, "l"); g.set(x, y + 1, "l")
        elif motif == "flame":
            g.set(x, y, "a"); g.set(x, y + 1, "l"); g.set(x, y - 1, "m")
        elif motif == "petal":
            g.set(x, y, "a"); g.set(x + 1, y + 1, "l"); g.set(x - 1, y + 1, "l")
        elif motif == "star":
            g.set(x, y, "a"); g.set(x + 1, y, "a"); g.set(x, y + 1, "a"); g.set(x + 1, y + 1, "l")
    if motif == "band":
        for i in range(3, 21):
            g.set(i, 3, "a" if i % 4 < 2 else "l")
            g.set(i, 20, "l" if i % 4 < 2 else "a")
    for mid in (11, 12):
        for (x, y) in [(mid, 0), (0, mid), (mid, 23), (23, mid)]:
            g.set(x, y, "a")
    return g


def write_frames():
    for name, (dark, main, light, accent, motif) in FRAMES.items():
        pal = {"d": dark, "m": main, "l": light, "a": accent, "f": "1c1733eb"}
        source(os.path.join(SRC, f"frame_{name}.txt"), "still", f"frame_{name}", 24, pal,
               [("front", frame_grid(motif))], outline="none", extra=[f"path assets/frames/{name}.png"])


# --- Avatars ------------------------------------------------------------------

# name: (fur, inner, ears, extras)
AVATARS = {
    "pond_frog": ("6ccf5a", "c8f0a0", "frog", []),
    "tabby": ("c89860", "f0d8b0", "cat", ["stripes"]),
    "puppy": ("b07a4e", "f2d7b0", "dog", []),
    "hamster": ("e0a860", "fff0d8", "round", []),
    "ginger_cat": ("f08a3a", "ffe0c0", "cat", ["stripes"]),
    "goldie_pup": ("f2c05a", "fff0c0", "dog", []),
    "field_mouse": ("a8a0a0", "f0c8c8", "big", []),
    "gumdrop": ("5ad8c8", "b8fff0", "none", ["shine"]),
    "shroomy": ("fff0e0", "ffd8c0", "none", ["cap"]),
    "moo": ("f8f8f8", "ffc8d0", "horns", ["spots"]),
    "raccoon": ("8a8a98", "e0e0e8", "cat", ["mask"]),
    "panda": ("f8f8f8", "f8f8f8", "black", ["patches"]),
    "mole": ("6a4a3a", "ff9ab3", "none", ["nose"]),
    "bluewing": ("5a9cff", "dff0ff", "none", ["beak", "crest"]),
    "frost_fox": ("dff6ff", "ffffff", "fox", []),
    "axolotl": ("ffb0c8", "ffe0ea", "gills", []),
    "owl_sage": ("9a7050", "f0d8b0", "tufts", ["bigeyes", "beak"]),
    "lion_cub": ("f2c05a", "fff0c0", "round", ["mane"]),
    "lantern": ("ffd54a", "fff3c0", "none", ["glow"]),
    "dragon_whelp": ("e05a4a", "ffd08a", "horns", ["scales"]),
    "gold_raccoon": ("e8b84a", "fff3c0", "cat", ["mask"]),
    "star_spirit": ("fff3a8", "ffffff", "star", []),
    "kappa": ("5ab85a", "f0e0a0", "none", ["plate", "beak"]),
    "snow_cat": ("f8f8ff", "ffd8e8", "cat", []),
    "boss_bear": ("8a5a3c", "d8b088", "round", ["crown"]),
    "knight": ("b8bcc8", "6a7080", "helmet", []),
    "octo": ("b07ae0", "e0c8ff", "none", ["tentacles"]),
    "masked_frog": ("6ccf5a", "c8f0a0", "frog", ["mask"]),
    "tengu": ("e0403a", "ffd0c0", "none", ["longnose", "brows"]),
}


def avatar_grid(ears, extras):
    g = Grid(16)
    # Ears first, the head over them.
    if ears == "cat" or ears == "fox":
        g.tri([(2, 1), (2, 7), (7, 4)], "a"); g.tri([(14, 1), (14, 7), (9, 4)], "a")
        g.set(3, 4, "b"); g.set(12, 4, "b")
    elif ears == "dog":
        g.ellipse(2.5, 8, 2, 4, "c"); g.ellipse(13.5, 8, 2, 4, "c")
    elif ears == "round":
        g.disc(3.5, 4, 2.5, "a"); g.disc(12.5, 4, 2.5, "a"); g.set(3, 4, "b"); g.set(12, 4, "b")
    elif ears == "big":
        g.disc(3, 4, 3.5, "a"); g.disc(13, 4, 3.5, "a"); g.disc(3, 4, 2, "b"); g.disc(13, 4, 2, "b")
    elif ears == "black":
        g.disc(3.5, 4, 2.5, "k"); g.disc(12.5, 4, 2.5, "k")
    elif ears == "horns":
        g.tri([(3, 0), (4, 5), (6, 4)], "y"); g.tri([(13, 0), (12, 5), (10, 4)], "y")
    elif ears == "gills":
        for y in (5, 8, 11):
            g.rect(0, y, 2, y, "p"); g.rect(13, y, 15, y, "p")
    elif ears == "tufts":
        g.tri([(2, 1), (4, 6), (7, 5)], "c"); g.tri([(14, 1), (12, 6), (9, 5)], "c")
    elif ears == "frog":
        g.disc(4.5, 5, 2.5, "a"); g.disc(11.5, 5, 2.5, "a")
    if ears == "star":
        g.tri([(8, 0), (3, 15), (13, 15)], "a"); g.tri([(1, 5), (15, 5), (8, 12)], "a")
        g.disc(8, 9, 3, "b")
    elif ears == "helmet":
        g.ellipse(8, 9, 6.5, 6.5, "a"); g.rect(2, 8, 13, 10, "c"); g.rect(4, 9, 11, 9, "k")
        g.rect(7, 1, 8, 3, "r")
    else:
        g.ellipse(8, 9.5, 6.5, 5.5, "a")
        g.ellipse(8, 11, 3.5, 2.5, "b")
    if "cap" in extras:
        g.ellipse(8, 5, 7.5, 4, "r"); g.set(5, 4, "w"); g.set(10, 3, "w"); g.set(8, 6, "w")
    if "mane" in extras:
        for a in range(0, 360, 30):
            g.set(int(8 + 7 * math.cos(math.radians(a))), int(9.5 + 6.5 * math.sin(math.radians(a))), "c")
    if "stripes" in extras:
        for x in (6, 8, 10):
            g.set(x, 5, "c"); g.set(x, 6, "c")
    if "spots" in extras:
        g.rect(3, 6, 4, 7, "k"); g.rect(11, 11, 12, 12, "k")
    if "mask" in extras:
        g.rect(3, 8, 12, 9, "k")
    if "patches" in extras:
        g.disc(5.5, 9, 1.8, "k"); g.disc(10.5, 9, 1.8, "k")
    if "plate" in extras:
        g.ellipse(8, 4.5, 4, 1.5, "y")
    if "crown" in extras:
        g.rect(5, 1, 10, 3, "y"); g.set(5, 0, "y"); g.set(8, 0, "y"); g.set(10, 0, "y"); g.set(7, 2, "r")
    if "crest" in extras:
        g.rect(7, 1, 8, 4, "c")
    if "tentacles" in extras:
        for x in (3, 6, 9, 12):
            g.rect(x, 14, x, 15, "a")
    if "scales" in extras:
        g.set(6, 6, "c"); g.set(9, 6, "c"); g.set(8, 5, "c")
    if "glow" in extras:
        g.rect(6, 1, 9, 2, "c")
    if "shine" in extras:
        g.set(5, 6, "w"); g.set(6, 5, "w")
    # Eyes.
    if ears != "helmet":
        if "bigeyes" in extras:
            g.disc(5.5, 9, 2, "w"); g.disc(10.5, 9, 2, "w")
            g.set(5, 9, "k"); g.set(10, 9, "k")
        elif ears == "frog":
            g.set(4, 5, "k"); g.set(11, 5, "k"); g.set(4, 4, "w"); g.set(11, 4, "w")
        elif "mask" in extras:
            g.set(5, 9, "w"); g.set(10, 9, "w")
        else:
            g.set(5, 9, "k"); g.set(10, 9, "k"); g.set(5, 8, "w"); g.set(10, 8, "w")
    else:
        g.set(6, 9, "w"); g.set(9, 9, "w")
    # Mouth and nose.
    if "beak" in extras:
        g.tri([(6.5, 10), (9.5, 10), (8, 13)], "y")
    elif "longnose" in extras:
        g.rect(7, 9, 8, 13, "r")
    elif "nose" in extras:
        g.disc(8, 11, 1.5, "b")
    elif ears not in ("helmet", "star"):
        g.set(7, 11, "k"); g.set(8, 11, "k")
    if "brows" in extras:
        g.rect(4, 7, 6, 7, "k"); g.rect(9, 7, 11, 7, "k")
    if ears not in ("helmet", "star", "frog"):
        g.set(4, 11, "p"); g.set(11, 11, "p")
    return g


def shade(hexc, f):
    r, g, b = (int(hexc[i:i + 2], 16) for i in (0, 2, 4))
    return "%02x%02x%02x" % tuple(max(0, min(255, int(v * f))) for v in (r, g, b))


def write_avatars():
    for name, (fur, inner, ears, extras) in AVATARS.items():
        pal = {"a": fur, "b": inner, "c": shade(fur, 0.75), "k": "2a1a33", "w": "ffffff",
               "p": "ff9ab3", "y": "ffd54a", "r": "d84a4a"}
        source(os.path.join(SRC, f"avatar_{name}.txt"), "still", f"avatar_{name}", 16, pal,
               [("front", avatar_grid(ears, extras))], extra=[f"path assets/avatars/{name}.png"])


# --- Hero portraits -----------------------------------------------------------

PORTRAIT_HEROES = ["bee", "bunny", "fox", "frog", "hedgehog", "mouse", "owl", "snail"]


def write_portraits():
    """The portrait is the hero's own front view, read from its sheet source."""
    for hero in PORTRAIT_HEROES:
        text = open(os.path.join(SRC, f"{hero}.txt")).read().splitlines()
        pal = {}
        outline = "2a1a33"
        front = []
        size = 16
        i = 0
        while i < len(text):
            words = text[i].split()
            if words and words[0] == "pal" and len(words) >= 3:
                pal[words[1]] = words[2]
            elif words and words[0] == "outline" and len(words) >= 2:
                outline = words[1]
            elif words and words[0] == "size":
                size = int(words[1])
            elif words[:2] == ["grid", "front"]:
                front = text[i + 1:i + 1 + size]
                i += size
            i += 1
        if len(front) != size:
            sys.exit(f"{hero}.txt has no front grid")
        g = Grid(size)
        g.rows = [list(r) for r in front]
        source(os.path.join(SRC, f"portrait_{hero}.txt"), "still", f"portrait_{hero}", size, pal,
               [("front", g)], outline=outline, extra=[f"path assets/heroes/critters/{hero}_portrait.png"])


if __name__ == "__main__":
    write_town()
    write_frames()
    write_avatars()
    write_portraits()
    print("cosmetic sources written to", SRC)
