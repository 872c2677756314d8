#!/usr/bin/env python3
"""Writes the text-grid sources of the garden hub's five building images
(assets/art_src/hub_*.txt, one picture per building covering its footprint:
16 pixels a cell). art_build then turns them into PNGs under assets/sprites:

    python3 scripts/art/hub_art.py
    fernwhisk --tool=art_build

Every building is drawn from a few shapes, seen from above at a slant, lit
from the top left like the rest of the garden.
"""
import os

import lobby_art

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SRC = os.path.join(ROOT, "assets", "art_src")


class Grid(lobby_art.Grid):
    """The home screen's text grid with the shapes the buildings need."""

    def disc(self, cx, cy, rx, ry, c):
        for y in range(self.h):
            for x in range(self.w):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                    self.set(x, y, c)

    def tri(self, cx, top, half, bottom, c):
        """A roof: a triangle from a point at (cx, top) down to a base of 2*half at bottom."""
        for y in range(top, bottom + 1):
            k = (y - top) / max(bottom - top, 1)
            h = int(round(half * k))
            for x in range(cx - h, cx + h + 1):
                self.set(x, y, c)

    def speckle(self, x0, y0, x1, y1, c, step=3, where=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if (x * 7 + y * 13) % step == 0 and (where is None or self.get(x, y) == where):
                    self.set(x, y, c)


def seed_shrine():
    g = Grid(48, 48)
    g.disc(24, 40, 21, 7, "s")          # stone plinth
    g.disc(24, 39, 19, 5, "t")
    g.rect(10, 18, 37, 38, "w")         # walls
    g.rect(10, 18, 12, 38, "v")         # shaded left edge
    g.rect(20, 27, 27, 38, "d")         # doorway
    g.rect(21, 28, 26, 38, "k")
    g.tri(24, 3, 19, 20, "r")           # purple roof
    g.tri(24, 6, 13, 20, "q")
    g.rect(5, 19, 43, 21, "r")
    g.disc(24, 11, 4, 4, "g")           # glowing seed in the gable
    g.disc(24, 11, 2, 2, "y")
    g.disc(15, 30, 2, 3, "y")           # lanterns
    g.disc(33, 30, 2, 3, "y")
    g.speckle(11, 22, 37, 37, "v", 11, where="w")
    return g, {"s": "6b6377", "t": "8e86a0", "w": "d9cfe8", "v": "b3a7c9", "d": "5a3e6e", "k": "2c1d3a",
               "r": "7a4fb0", "q": "9b6fd1", "g": "c6f59a", "y": "fff3a8"}


def moon_well():
    g = Grid(32, 64)
    g.rect(6, 10, 7, 40, "p")           # posts
    g.rect(24, 10, 25, 40, "p")
    g.tri(16, 2, 15, 14, "r")           # little roof
    g.tri(16, 5, 10, 14, "q")
    g.rect(10, 18, 21, 19, "p")         # crossbar and rope
    g.rect(15, 19, 16, 34, "o")
    g.rect(13, 30, 18, 35, "b")         # bucket
    g.disc(16, 50, 15, 11, "s")         # stone ring
    g.disc(16, 49, 13, 9, "t")
    g.disc(16, 49, 10, 7, "m")          # moonlit water
    g.disc(13, 47, 4, 2, "l")
    g.disc(19, 52, 2, 1, "l")
    g.speckle(2, 40, 30, 60, "u", 5, where="s")
    return g, {"p": "7a5236", "r": "3d5f9e", "q": "5a82c8", "o": "d8c38e", "b": "a06a3e", "s": "6f7688",
               "t": "98a0b4", "u": "525868", "m": "2a4a8a", "l": "d6f6ff"}


def market_stall():
    g = Grid(64, 48)
    g.rect(6, 20, 57, 42, "w")          # counter and back
    g.rect(6, 34, 57, 42, "c")
    g.rect(6, 34, 57, 35, "d")
    for i, x in enumerate(range(2, 62, 6)):   # striped awning
        g.rect(x, 4, x + 5, 18, "r" if i % 2 == 0 else "e")
    for x in range(2, 62):
        if (x // 3) % 2 == 0:
            g.set(x, 19, "r")
    g.rect(2, 3, 61, 3, "d")
    for x, c in ((12, "a"), (20, "o"), (28, "g"), (38, "a"), (46, "o")):   # fruit on the counter
        g.disc(x, 31, 3, 3, c)
    g.rect(52, 24, 55, 33, "b")          # crates
    g.rect(8, 24, 11, 33, "b")
    g.rect(4, 20, 5, 45, "p")            # posts
    g.rect(58, 20, 59, 45, "p")
    return g, {"w": "8a5a3a", "c": "b07848", "d": "5a3422", "r": "d84a4a", "e": "f4ecd8", "a": "e85a5a",
               "o": "ffad5d", "g": "8be37f", "b": "c9952e", "p": "6b4226"}


def hero_burrows():
    g = Grid(48, 48)
    g.disc(24, 26, 22, 18, "h")          # grassy mound
    g.disc(24, 22, 18, 13, "j")
    g.speckle(4, 10, 44, 44, "i", 7, where="j")
    g.disc(24, 34, 9, 9, "f")            # round door
    g.disc(24, 34, 7, 7, "d")
    g.rect(17, 34, 31, 43, "d")
    g.rect(17, 34, 18, 43, "f")
    g.rect(30, 34, 31, 43, "f")
    g.disc(28, 38, 1, 1, "y")            # door knob
    g.disc(11, 24, 3, 3, "w")            # two round windows
    g.disc(37, 24, 3, 3, "w")
    g.disc(11, 24, 2, 2, "y")
    g.disc(37, 24, 2, 2, "y")
    g.rect(33, 3, 36, 12, "s")           # chimney
    g.rect(33, 3, 36, 4, "t")
    g.rect(14, 44, 34, 46, "p")          # doorstep
    return g, {"h": "3f7a3a", "j": "5fa04e", "i": "8be37f", "f": "7a5236", "d": "a06a3e", "y": "ffd86b",
               "w": "2c1d3a", "s": "6f7688", "t": "98a0b4", "p": "c9a878"}


def clan_tree():
    g = Grid(48, 48)
    g.rect(20, 26, 28, 44, "b")          # trunk and roots
    g.rect(20, 26, 21, 44, "c")
    g.rect(14, 42, 34, 45, "b")
    g.rect(12, 44, 16, 46, "b")
    g.rect(32, 44, 36, 46, "b")
    g.disc(24, 17, 22, 14, "l")          # crown
    g.disc(20, 14, 14, 9, "m")
    g.disc(30, 20, 11, 7, "m")
    g.disc(16, 10, 6, 4, "n")
    g.speckle(3, 4, 45, 30, "n", 9, where="m")
    for x, y in ((10, 20), (36, 14), (24, 8), (30, 24), (14, 26)):   # lanterns hung in the crown
        g.set(x, y - 1, "k")
        g.disc(x, y + 1, 1.6, 2, "y")
    g.rect(23, 32, 25, 34, "k")          # a knot hole
    return g, {"b": "7a5236", "c": "5a3a26", "l": "2f6a46", "m": "3f8a52", "n": "6ac96a", "y": "ffd86b",
               "k": "2c1d3a"}


BUILDINGS = {
    "hub_seed_shrine": seed_shrine,
    "hub_moon_well": moon_well,
    "hub_market_stall": market_stall,
    "hub_hero_burrows": hero_burrows,
    "hub_clan_tree": clan_tree,
}


def write(name, grid, pal):
    lines = ["# Written by scripts/art/hub_art.py; edit the generator, not this file.", "kind atlas",
             "name " + name, "path assets/sprites/%s.png" % name, "width %d" % grid.w, "height %d" % grid.h,
             "outline 1e1428"]
    lines += ["pal %s %s" % (k, v) for k, v in pal.items()]
    lines.append("piece 0 0 %d %d" % (grid.w, grid.h))
    lines += grid.text()
    with open(os.path.join(SRC, name + ".txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    for name, make in BUILDINGS.items():
        grid, pal = make()
        write(name, grid, pal)
    print("hub_art: wrote %d sources" % len(BUILDINGS))


if __name__ == "__main__":
    main()
