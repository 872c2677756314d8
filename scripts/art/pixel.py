"""Small pixel-canvas helpers for writing art_build text-grid sources.

A Canvas is a grid of palette characters ('.' transparent) with a palette of
character -> "rrggbb". Shapes are drawn with plain integer maths and a seeded
random stream, so the same script always writes the same sources.
"""

import math
import random

CHARS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$%&*+-=?@^~:;<>!"


class Palette:
    def __init__(self):
        self.by_hex = {}

    def ch(self, hexcol):
        hexcol = hexcol.lower()
        if hexcol not in self.by_hex:
            if len(self.by_hex) >= len(CHARS):
                raise ValueError("palette full")
            self.by_hex[hexcol] = CHARS[len(self.by_hex)]
        return self.by_hex[hexcol]

    def lines(self):
        return ["pal %s %s" % (c, h) for h, c in self.by_hex.items()]


def mix(a, b, t):
    """Blend two hex colours."""
    ca = [int(a[i:i + 2], 16) for i in (0, 2, 4)]
    cb = [int(b[i:i + 2], 16) for i in (0, 2, 4)]
    return "".join("%02x" % max(0, min(255, round(x + (y - x) * t))) for x, y in zip(ca, cb))


def lighten(a, t):
    return mix(a, "ffffff", t)


def darken(a, t):
    return mix(a, "000000", t)


class Canvas:
    def __init__(self, w, h, pal=None):
        self.w, self.h = w, h
        self.pal = pal or Palette()
        self.px = [["." for _ in range(w)] for _ in range(h)]

    def set(self, x, y, col):
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = "." if col is None else self.pal.ch(col)

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y][x]
        return "."

    def solid(self, x, y):
        return self.get(x, y) != "."

    def rect(self, x, y, w, h, col):
        for yy in range(int(y), int(y + h)):
            for xx in range(int(x), int(x + w)):
                self.set(xx, yy, col)

    def ellipse(self, cx, cy, rx, ry, col, shade=None, light=None):
        """Filled ellipse; optional shade (lower right) and light (upper left) colours."""
        for y in range(int(cy - ry - 1), int(cy + ry + 2)):
            for x in range(int(cx - rx - 1), int(cx + rx + 2)):
                dx = (x + 0.5 - cx) / max(rx, 0.01)
                dy = (y + 0.5 - cy) / max(ry, 0.01)
                d = dx * dx + dy * dy
                if d <= 1.0:
                    c = col
                    if shade and dx * 0.6 + dy * 0.8 > 0.45:
                        c = shade
                    if light and dx * 0.6 + dy * 0.8 < -0.55 and d < 0.7:
                        c = light
                    self.set(x, y, c)

    def circle(self, cx, cy, r, col, shade=None, light=None):
        self.ellipse(cx, cy, r, r, col, shade, light)

    def line(self, x0, y0, x1, y1, col):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / max(n, 1)
            self.set(round(x0 + (x1 - x0) * t), round(y0 + (y1 - y0) * t), col)

    def poly(self, pts, col):
        """Filled polygon by even-odd scanlines."""
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(int(math.ceil(a - 0.5)), int(math.floor(b - 0.5)) + 1):
                    self.set(x, y, col)

    def speckle(self, x, y, w, h, cols, n, rng, only_on=None):
        for _ in range(n):
            xx = x + rng.randrange(w)
            yy = y + rng.randrange(h)
            if only_on is not None and self.get(xx, yy) != only_on:
                continue
            self.set(xx, yy, rng.choice(cols))

    def outline(self, col):
        """One-pixel outline around the opaque pixels, inside the canvas."""
        mark = []
        for y in range(self.h):
            for x in range(self.w):
                if self.solid(x, y):
                    continue
                if self.solid(x - 1, y) or self.solid(x + 1, y) or self.solid(x, y - 1) or self.solid(x, y + 1):
                    mark.append((x, y))
        for x, y in mark:
            self.set(x, y, col)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                c = other.px[y][x]
                if c != ".":
                    hexcol = next(h for h, ch in other.pal.by_hex.items() if ch == c)
                    self.set(ox + x, oy + y, hexcol)

    def rows(self, x=0, y=0, w=None, h=None):
        w = self.w if w is None else w
        h = self.h if h is None else h
        return ["".join(self.px[yy][x:x + w]) for yy in range(y, y + h)]

    def mirror_x(self):
        for row in self.px:
            row.reverse()


def rng_for(name):
    r = random.Random()
    r.seed(sum(ord(c) * (i + 1) for i, c in enumerate(name)) * 7919)
    return r


def write(path, lines):
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
