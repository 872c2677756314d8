#!/usr/bin/env python3
"""Writes the text-grid sources of the home screen's pictures into
assets/art_src: the three night layers of the lobby backdrop (far sky, middle
hills, near meadow) and the two-frame critter sheets that stand in for a hero
without idle art. art_build then turns them into PNGs:

    python3 scripts/art/lobby_art.py
    fernwhisk --tool=art_build

The layers are drawn at twice their size and sway by up to about 20 units, so
each is a little larger than half of the 640 x 360 canvas.
"""
import math
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SRC = os.path.join(ROOT, "assets", "art_src")
HEADER = "# Written by scripts/art/lobby_art.py; edit the generator, not this file."


class Grid:
    def __init__(self, w, h, fill="."):
        self.w, self.h = w, h
        self.rows = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.rows[y][x] = c

    def get(self, x, y):
        return self.rows[y][x] if 0 <= x < self.w and 0 <= y < self.h else "."

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
            for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                    self.set(x, y, c)

    def text(self):
        return ["".join(r) for r in self.rows]


def atlas(path, name, image_path, pal, pieces, width, height, outline=None):
    """An atlas source: `pieces` is a list of (x, y, grid, flat)."""
    lines = [HEADER, "kind atlas", f"name {name}", "size 16", f"width {width}",
             f"height {height}", f"path {image_path}"]
    if outline:
        lines.append(f"outline {outline}")
    lines += [f"pal {k} {v}" for k, v in pal.items()]
    for x, y, g, flat in pieces:
        lines.append(f"piece {x} {y} {g.w} {g.h}" + (" flat" if flat else ""))
        lines += g.text()
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


# --- Backdrop layers ----------------------------------------------------------

W, H = 352, 200


def far_layer():
    """The night sky: bands of deep blue, stars and a moon."""
    pal = {"a": "0b0f2a", "b": "111838", "c": "17214a", "d": "1e2b5a", "s": "f4f1d0", "t": "9aa4d8",
           "m": "f3eab8", "n": "d9cd92"}
    g = Grid(W, H)
    bands = "abcd"
    for y in range(H):
        # Dithered bands, darker at the top.
        k = min(len(bands) - 1, y * len(bands) // H)
        for x in range(W):
            c = bands[k]
            edge = (y * len(bands)) % H
            if k + 1 < len(bands) and edge > H - 12 and (x + y) % 2 == 0:
                c = bands[k + 1]
            g.set(x, y, c)
    rng = random.Random(7)
    for _ in range(140):
        x, y = rng.randrange(W), rng.randrange(int(H * 0.7))
        g.set(x, y, "s" if rng.random() < 0.35 else "t")
    # A few brighter stars with a cross.
    for _ in range(8):
        x, y = rng.randrange(8, W - 8), rng.randrange(6, int(H * 0.5))
        for dx, dy in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)):
            g.set(x + dx, y + dy, "s")
    g.ellipse(270, 40, 14, 14, "m")
    g.ellipse(265, 36, 3, 3, "n")
    g.ellipse(276, 46, 2, 2, "n")
    g.ellipse(272, 34, 1.5, 1.5, "n")
    return pal, [(0, 0, g, True)]


def hills(g, base, amp, period, phase, c, seed):
    rng = random.Random(seed)
    bumps = [rng.uniform(0.6, 1.0) for _ in range(8)]
    for x in range(g.w):
        t = x / period + phase
        h = base - amp * (0.6 * math.sin(t) + 0.4 * math.sin(2.3 * t + 1.0)) * bumps[int(x * 8 / g.w)]
        for y in range(int(h), g.h):
            g.set(x, y, c)


def mid_layer():
    """Two rows of dark hills with a few pines and a lit window far off."""
    pal = {"a": "1a2648", "b": "223259", "p": "16203d", "w": "ffd77a"}
    g = Grid(W, H)
    hills(g, 128, 16, 38.0, 0.3, "a", 3)
    hills(g, 146, 12, 27.0, 2.0, "b", 5)
    # The ridge line before any tree is drawn, so that trees never stack.
    ridge = []
    for x in range(W):
        top = 0
        while top < H and g.get(x, top) == ".":
            top += 1
        ridge.append(top)
    rng = random.Random(11)
    for _ in range(14):
        x = rng.randrange(6, W - 6)
        top = ridge[x]
        h = rng.randrange(10, 18)
        for i in range(h):
            half = max(0, (i * 4) // h)
            for dx in range(-half, half + 1):
                g.set(x + dx, top - h + i, "p")
    # A cottage on the far ridge, one window lit.
    x0 = 84
    top = 0
    while g.get(x0, top) == ".":
        top += 1
    g.rect(x0 - 6, top - 7, x0 + 6, top + 1, "p")
    for i in range(6):
        g.rect(x0 - 7 + i, top - 8 - i, x0 + 7 - i, top - 8 - i, "p")
    g.rect(x0 - 2, top - 4, x0 + 1, top - 2, "w")
    return pal, [(0, 0, g, True)]


def near_layer():
    """The meadow in front: grass with tufts, flowers and two lanterns."""
    pal = {"g": "2c4a3a", "h": "345a44", "k": "233c2f", "f": "e9a8c8", "y": "ffe07a", "l": "4a3a2a",
           "o": "ffd36e"}
    g = Grid(W, H)
    for x in range(W):
        edge = 158 + int(4 * math.sin(x / 23.0) + 2 * math.sin(x / 7.0 + 1.0))
        for y in range(edge, H):
            g.set(x, y, "g" if (y - edge) > 3 or (x + y) % 3 else "h")
        # Tufts along the edge.
        if x % 5 == 0:
            g.set(x, edge - 1, "h")
            g.set(x + 1, edge - 2, "h")
    rng = random.Random(19)
    for _ in range(60):
        x, y = rng.randrange(W), rng.randrange(170, H)
        g.set(x, y, "k")
        g.set(x + 1, y, "k")
    for _ in range(26):
        x, y = rng.randrange(W), rng.randrange(168, H - 2)
        c = "f" if rng.random() < 0.5 else "y"
        g.set(x, y, c)
    # Lanterns on posts on either side of the stage.
    for x in (52, W - 52):
        g.rect(x, 126, x + 1, 162, "l")
        g.rect(x - 3, 118, x + 4, 126, "l")
        g.rect(x - 2, 119, x + 3, 125, "o")
    return pal, [(0, 0, g, False)]


# --- Critter sheets -----------------------------------------------------------

S = 20
CRITTER_PAL = {"a": "f4f4f4", "b": "c8c8d0", "k": "2a1a33", "p": "ff9ab3", "w": "ffffff"}


def critter(kind, frame):
    """A light-grey critter (the screen tints it with the hero's colour),
    frame 0 sitting, frame 1 a little taller with its tail or ears up."""
    g = Grid(S, S)
    up = 1 if frame == 1 else 0
    # Body and head.
    g.ellipse(10, 14.5 - up * 0.5, 6.5, 4.5 + up * 0.5, "a")
    g.ellipse(10, 8 - up, 5, 4.5, "a")
    if kind == "cat":
        for i in range(3):
            g.rect(6 + i, 3 - up - i + 2, 6 + i, 5 - up, "a")
            g.rect(13 - i, 3 - up - i + 2, 13 - i, 5 - up, "a")
        g.rect(16, 10 - up * 2, 17, 15, "b")
    elif kind == "frog":
        g.ellipse(7, 5 - up, 2.2, 2.2, "a")
        g.ellipse(13, 5 - up, 2.2, 2.2, "a")
        g.rect(4, 17, 7, 18, "b")
        g.rect(13, 17, 16, 18, "b")
    elif kind == "racoon":
        g.rect(6, 3 - up, 7, 5 - up, "a")
        g.rect(12, 3 - up, 13, 5 - up, "a")
        g.rect(6, 7 - up, 13, 8 - up, "b")
        for y in range(9, 16):
            g.set(17, y - up * 2, "b" if y % 2 else "a")
            g.set(16, y - up * 2, "b" if y % 2 else "a")
    elif kind == "dog":
        g.rect(4, 6 - up, 5, 11 - up, "b")
        g.rect(14, 6 - up, 15, 11 - up, "b")
        g.rect(16, 11 - up * 3, 17, 14, "a")
    elif kind == "hamster":
        g.ellipse(6, 4.5 - up, 1.5, 1.5, "b")
        g.ellipse(14, 4.5 - up, 1.5, 1.5, "b")
        g.ellipse(6.5, 10 - up, 2, 1.5, "b")
        g.ellipse(13.5, 10 - up, 2, 1.5, "b")
    # Eyes, nose, cheeks.
    g.set(8, 8 - up, "k")
    g.set(12, 8 - up, "k")
    g.set(8, 7 - up, "w")
    g.set(12, 7 - up, "w")
    g.set(10, 10 - up, "p")
    g.set(7, 10 - up, "p")
    g.set(13, 10 - up, "p")
    return g


CRITTERS = ["cat", "frog", "racoon", "dog", "hamster"]


def main():
    os.makedirs(SRC, exist_ok=True)
    for name, make in (("lobby_far", far_layer), ("lobby_mid", mid_layer), ("lobby_near", near_layer)):
        pal, pieces = make()
        atlas(os.path.join(SRC, f"{name}.txt"), name, f"assets/lobby/{name}.png", pal, pieces, W, H,
              outline="10182e" if name == "lobby_near" else None)
    for name in CRITTERS:
        pieces = [(0, 0, critter(name, 0), False), (S, 0, critter(name, 1), False)]
        atlas(os.path.join(SRC, f"lobby_critter_{name}.txt"), f"lobby_critter_{name}", f"src/cosmetics/art/{name}.png",
              CRITTER_PAL, pieces, 2 * S, S, outline="2a1a33")


if __name__ == "__main__":
    main()
