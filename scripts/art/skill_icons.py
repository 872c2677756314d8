"""The 16-px icons of the heroes' spells and ultimates.

Each hero has a colour of its own and each skill a motif that says what it
does (a bolt for a zap, a shield for a ward, a cross for a heal); the
ultimates sit on a gold ring so they read apart from the spells at a glance.
"""

import math

from effects import OUTLINE, ic_bubble, ic_cog, ic_drops, ic_feather, ic_flame, ic_moon, ic_nut, ic_star, ic_whip
from pixel import Canvas, darken, lighten, mix
from terrain import sprite

HERO_COLOURS = {
    "bee": "f0b030",
    "bunny": "f0a0c0",
    "fox": "ff7a3a",
    "frog": "5ac05a",
    "hedgehog": "b0804a",
    "mouse": "ffe45c",
    "owl": "8a7ae0",
    "snail": "3ac0b0",
}

HEAL = "ff5a7a"
WHITE = "ffffff"
GOLD = "ffd23c"


def canvas():
    return Canvas(16, 16)


def plus(c, x, y, col=HEAL):
    c.rect(x - 1, y - 3, 3, 7, col)
    c.rect(x - 3, y - 1, 7, 3, col)
    c.set(x, y, lighten(col, 0.5))


def bolt(col):
    c = canvas()
    c.poly([(9, 1), (4, 9), (8, 9), (6, 15), (12, 6), (8, 6), (11, 1)], col)
    c.line(9, 2, 6, 8, lighten(col, 0.6))
    return c


def dash(col):
    c = canvas()
    for i, y in enumerate((5, 8, 11)):
        c.line(1 + i, y, 7 + i, y, lighten(col, 0.3) if i != 1 else col)
    c.poly([(7, 3), (14, 8), (7, 13), (9, 8)], col)
    c.line(8, 4, 12, 7, lighten(col, 0.5))
    return c


def coil(col):
    c = canvas()
    for t in range(70):
        a = t * 0.27
        r = 1 + t * 0.085
        c.set(8 + math.cos(a) * r, 8 + math.sin(a) * r, col if t % 9 else lighten(col, 0.6))
    return c


def cheese(col):
    c = canvas()
    c.poly([(2, 12), (14, 12), (14, 5), (2, 10)], col)
    c.poly([(2, 10), (14, 5), (14, 4)], lighten(col, 0.4))
    for (x, y, r) in ((6, 10, 1.2), (11, 8, 1.5), (12, 11, 0.9)):
        c.circle(x, y, r, darken(col, 0.3))
    c.line(2, 13, 14, 13, darken(col, 0.35))
    return c


def shield(col, mark=None):
    c = canvas()
    c.poly([(3, 2), (13, 2), (13, 8), (8, 14), (3, 8)], col)
    c.poly([(8, 2), (13, 2), (13, 8), (8, 14)], darken(col, 0.2))
    c.line(4, 3, 4, 8, lighten(col, 0.5))
    if mark == "bolt":
        c.poly([(9, 4), (6, 8), (8, 8), (7, 12), (10, 7), (8, 7)], WHITE)
    elif mark == "spikes":
        for x in (3, 6, 10, 13):
            c.line(x, 0, x, 2, lighten(col, 0.4))
    elif mark == "mirror":
        c.line(5, 10, 10, 4, WHITE)
        c.line(6, 11, 11, 5, lighten(col, 0.6))
    elif mark == "feather":
        c.line(6, 11, 10, 4, WHITE)
        c.line(7, 9, 9, 8, WHITE)
    elif mark == "house":
        c.poly([(5, 8), (8, 5), (11, 8)], WHITE)
        c.rect(6, 8, 5, 3, WHITE)
        c.rect(8, 9, 1, 2, darken(col, 0.3))
    elif mark == "drone":
        c.circle(8, 8, 2.2, "3a2a1a")
        c.rect(6, 7, 5, 1, GOLD)
    elif mark == "ash":
        for (x, y) in ((6, 5), (9, 7), (7, 10), (10, 10)):
            c.set(x, y, "7a7080")
    return c


def chevrons(col):
    c = canvas()
    for i, y in enumerate((3, 7, 11)):
        k = lighten(col, 0.4 * (2 - i) / 2)
        c.line(3, y + 3, 8, y - 1, k)
        c.line(8, y - 1, 13, y + 3, k)
        c.line(3, y + 4, 8, y, k)
        c.line(8, y, 13, y + 4, k)
    return c


def gear_up(col):
    c = ic_cog(col)
    c.poly([(8, 4), (11, 8), (9, 8), (9, 11), (7, 11), (7, 8), (5, 8)], WHITE)
    return c


def magnet(col):
    c = canvas()
    for t in range(40):
        a = math.pi * t / 39
        for r in (4.0, 5.0, 6.0):
            c.set(8 + math.cos(a) * r, 9 - math.sin(a) * r, "e04a5a")
    c.rect(2, 9, 3, 3, "d8d8e8")
    c.rect(11, 9, 3, 3, "d8d8e8")
    for r in (6.5,):
        for t in range(12):
            a = math.pi * (0.15 + 0.7 * t / 11)
            c.set(8 + math.cos(a) * (r + 1.5), 9 - math.sin(a) * (r + 1.5), col)
    return c


def volley(col):
    c = canvas()
    for (x, y) in ((1, 5), (4, 10), (7, 2)):
        c.line(x, y + 5, x + 6, y - 1, col)
        c.poly([(x + 5, y - 2), (x + 8, y - 2), (x + 8, y + 1)], WHITE)
    return c


def drop(col, mark=None):
    c = canvas()
    c.poly([(8, 1), (12, 8), (8, 14), (4, 8)], col)
    c.circle(8, 10, 4, col, darken(col, 0.25), lighten(col, 0.4))
    c.set(6, 8, WHITE)
    if mark == "crown":
        c.poly([(5, 3), (6, 1), (8, 3), (10, 1), (11, 3), (11, 5), (5, 5)], GOLD)
    return c


def wall(col):
    c = canvas()
    for row in range(4):
        y = 3 + row * 3
        off = 0 if row % 2 == 0 else 2
        for x in range(-2 + off, 16, 4):
            c.rect(x, y, 3, 2, col if (x + row) % 3 else lighten(col, 0.3))
    return c


def cloud(col, rain=None):
    c = canvas()
    for (x, y, r) in ((5, 7, 3), (9, 5, 3.5), (12, 8, 2.5), (8, 8, 3)):
        c.circle(x, y, r, col, darken(col, 0.15), lighten(col, 0.3))
    if rain:
        for (x, y) in ((4, 12), (8, 13), (12, 12), (6, 15), (10, 15)):
            c.line(x, y - 1, x - 1, y, rain)
    return c


def carrot(col):
    c = canvas()
    c.poly([(3, 14), (12, 5), (13, 8)], "ff8a2a")
    c.line(5, 11, 8, 10, darken("ff8a2a", 0.3))
    c.line(8, 8, 10, 9, darken("ff8a2a", 0.3))
    for (dx, dy) in ((0, -4), (3, -3), (2, -5)):
        c.line(12, 5, 12 + dx, 5 + dy, "5aac4a")
    return c


def impact(col):
    c = canvas()
    pts = []
    for i in range(16):
        r = 7 if i % 2 == 0 else 3
        a = math.pi + i * math.pi / 15
        pts.append((8 + math.cos(a) * r, 12 + math.sin(a) * r))
    c.poly(pts, col)
    c.poly([(5, 12), (8, 8), (11, 12)], WHITE)
    c.rect(1, 12, 14, 2, "8a5a34")
    c.line(1, 14, 14, 14, darken("8a5a34", 0.3))
    return c


def burrow(col):
    c = canvas()
    c.ellipse(8, 11, 7, 4, "8a5a34", darken("8a5a34", 0.3), lighten("8a5a34", 0.3))
    c.ellipse(8, 11, 3.5, 2, "2a1a12")
    c.ellipse(6, 5, 1.2, 3, col)
    c.ellipse(10, 5, 1.2, 3, col)
    return c


def clover(col):
    c = canvas()
    for (x, y) in ((5, 5), (11, 5), (8, 9.5)):
        c.circle(x, y, 3, "4aa04a", darken("4aa04a", 0.25), lighten("4aa04a", 0.3))
    c.line(8, 8, 9, 15, darken("4aa04a", 0.3))
    plus(c, 12, 12)
    return c


def hop(col):
    c = ic_whip("4a8a3a")
    for t in range(12):
        a = math.pi * t / 11
        c.set(8 - math.cos(a) * 6, 9 - math.sin(a) * 6, col)
    return c


def paw(col):
    c = canvas()
    c.ellipse(8, 10, 3.5, 3, col, darken(col, 0.25))
    for (x, y) in ((3.5, 6), (6.5, 3.5), (9.5, 3.5), (12.5, 6)):
        c.circle(x, y, 1.6, col)
    return c


def spring(col):
    c = canvas()
    pts = [(5, 14), (11, 12), (5, 10), (11, 8), (5, 6)]
    for a, b in zip(pts, pts[1:]):
        c.line(a[0], a[1], b[0], b[1], col)
        c.line(a[0], a[1] + 1, b[0], b[1] + 1, darken(col, 0.3))
    c.rect(3, 15, 10, 1, darken(col, 0.4))
    c.poly([(8, 0), (12, 4), (10, 4), (10, 5), (6, 5), (6, 4), (4, 4)], WHITE)
    return c


def slash(col):
    c = canvas()
    for t in range(40):
        u = t / 39
        a = -2.5 + u * 2.0
        w = 1 + int(2.6 * math.sin(math.pi * u))
        for k in range(w):
            c.set(7 + math.cos(a) * (7 - k), 11 + math.sin(a) * (7 - k), lighten(col, 0.6) if k == 0 else col)
    c.set(13, 4, WHITE)
    c.set(2, 6, lighten(col, 0.6))
    return c


def blink(col):
    c = canvas()
    for (x, y) in ((3, 12), (5, 10), (7, 8)):
        c.set(x, y, lighten(col, 0.3))
    pts = []
    for i in range(8):
        r = 5 if i % 2 == 0 else 1.5
        a = -math.pi / 2 + i * math.pi / 4
        pts.append((10.5 + math.cos(a) * r, 6 + math.sin(a) * r))
    c.poly(pts, col)
    c.set(10, 6, WHITE)
    return c


def trail(col):
    c = canvas()
    for (x, y, r) in ((3, 12, 1.3), (6, 10, 1.8), (9, 8, 2.2)):
        c.circle(x, y, r, col, darken(col, 0.3), "ffe45c")
    c.poly([(12, 2), (15, 7), (12, 10), (10, 7)], col)
    c.poly([(12, 5), (13, 7), (12, 9), (11, 7)], "ffe45c")
    return c


def mark(col):
    c = canvas()
    for t in range(40):
        a = t * math.tau / 40
        c.set(8 + math.cos(a) * 6, 8 + math.sin(a) * 6, col)
    for (x0, y0, x1, y1) in ((8, 0, 8, 4), (8, 12, 8, 16), (0, 8, 4, 8), (12, 8, 16, 8)):
        c.line(x0, y0, x1, y1, lighten(col, 0.3))
    c.circle(8, 8, 2, "e04a5a", None, WHITE)
    return c


def eye(col):
    c = canvas()
    c.poly([(1, 8), (8, 3), (15, 8), (8, 13)], "f0f0f8")
    c.circle(8, 8, 3.2, col, darken(col, 0.3))
    c.circle(8, 8, 1.3, "1a1020")
    c.set(7, 7, WHITE)
    return c


def waves(col):
    c = canvas()
    c.circle(3.5, 8, 2.5, col, darken(col, 0.3))
    for r in (5, 8, 11):
        for t in range(16):
            a = -0.9 + t * 1.8 / 15
            c.set(2 + math.cos(a) * r, 8 + math.sin(a) * r, col if r < 9 else lighten(col, 0.4))
    return c


def tadpoles(col):
    c = canvas()
    for (x, y) in ((4, 4), (11, 6), (6, 11), (12, 12)):
        c.circle(x, y, 1.8, darken(col, 0.2), None, lighten(col, 0.4))
        c.line(x - 2, y + 1, x - 4, y + 2, col)
    return c


def heal_leaf(col):
    c = canvas()
    c.poly([(2, 12), (4, 5), (11, 2), (9, 9)], col)
    c.line(2, 12, 10, 4, darken(col, 0.35))
    plus(c, 11, 11)
    return c


def heal_moon(col):
    c = ic_moon(col)
    plus(c, 11, 11)
    return c


def ring_of_spikes(col):
    c = canvas()
    for i in range(10):
        a = i * math.tau / 10
        x, y = 8 + math.cos(a) * 5, 8 + math.sin(a) * 5
        c.poly([(x + math.cos(a) * 2.5, y + math.sin(a) * 2.5),
                (x + math.cos(a + 1.6) * 1.3, y + math.sin(a + 1.6) * 1.3),
                (x + math.cos(a - 1.6) * 1.3, y + math.sin(a - 1.6) * 1.3)], col)
    c.circle(8, 8, 2, lighten(col, 0.3))
    return c


def ball(col):
    c = canvas()
    c.circle(9, 8, 5, col, darken(col, 0.3), lighten(col, 0.3))
    for i in range(6):
        a = i * math.tau / 6 + 0.3
        c.line(9 + math.cos(a) * 4, 8 + math.sin(a) * 4, 9 + math.cos(a) * 6.5, 8 + math.sin(a) * 6.5,
               darken(col, 0.4))
    for y in (5, 8, 11):
        c.line(0, y, 2, y, lighten(col, 0.4))
    return c


def shell(col, spin=False):
    c = canvas()
    c.circle(8, 8, 6, col, darken(col, 0.3), lighten(col, 0.3))
    for t in range(40):
        a = t * 0.32
        r = 0.6 + t * 0.12
        c.set(8 + math.cos(a) * r, 8 + math.sin(a) * r, darken(col, 0.45))
    if spin:
        for t in range(10):
            a = 0.5 + t * 0.12
            c.set(8 + math.cos(a) * 7.5, 8 + math.sin(a) * 7.5, WHITE)
            c.set(8 - math.cos(a) * 7.5, 8 - math.sin(a) * 7.5, WHITE)
    return c


def retreat(col):
    c = shell(col)
    c.poly([(0, 8), (3, 5), (3, 11)], WHITE)
    return c


def hourglass(col):
    c = canvas()
    c.rect(3, 1, 10, 2, darken(col, 0.3))
    c.rect(3, 13, 10, 2, darken(col, 0.3))
    c.poly([(4, 3), (12, 3), (8, 8)], "f0f0f8")
    c.poly([(4, 13), (12, 13), (8, 8)], "f0f0f8")
    c.poly([(6, 4), (10, 4), (8, 7)], col)
    c.poly([(5, 13), (11, 13), (8, 10)], col)
    return c


def pollen(col):
    c = cloud("e8e070")
    for (x, y) in ((3, 12), (7, 14), (12, 13), (14, 10)):
        c.set(x, y, col)
    return c


def flower(col):
    c = canvas()
    for i in range(5):
        a = i * math.tau / 5 - math.pi / 2
        c.circle(8 + math.cos(a) * 3.5, 7 + math.sin(a) * 3.5, 2.2, "ff8ab0")
    c.circle(8, 7, 2, col, None, WHITE)
    c.line(8, 10, 8, 15, "4aa04a")
    c.poly([(0, 12), (4, 10), (4, 14)], WHITE)
    return c


def splash(col):
    c = ic_drops(col)
    for t in range(20):
        a = math.pi + t * math.pi / 19
        c.set(8 + math.cos(a) * 7, 14 + math.sin(a) * 3, lighten(col, 0.4))
    return c


# --- Ultimates ----------------------------------------------------------------------

def on_ring(inner, col):
    """An ultimate: its motif inside a gold ring tinted with the hero's colour."""
    c = canvas()
    c.circle(8, 8, 7.5, GOLD, darken(GOLD, 0.3), lighten(GOLD, 0.4))
    c.circle(8, 8, 6.2, mix(col, "1a1020", 0.55))
    for y in range(16):
        for x in range(16):
            ch = inner.px[y][x]
            if ch != "." and (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 6.2 ** 2:
                hexcol = next(h for h, k in inner.pal.by_hex.items() if k == ch)
                c.set(x, y, hexcol)
    return c


def crown_darts(col):
    c = volley(col)
    c.poly([(4, 12), (5, 9), (7, 11), (9, 8), (11, 11), (13, 9), (13, 13), (4, 13)], GOLD)
    return c


def stampede(col):
    c = canvas()
    for (ox, oy) in ((1, 1), (7, 7)):
        c.ellipse(ox + 4, oy + 5.5, 2.6, 2.1, col)
        for (x, y) in ((ox + 1.3, oy + 3), (ox + 3.2, oy + 1.4), (ox + 5, oy + 1.4), (ox + 6.8, oy + 3)):
            c.circle(x, y, 1.1, col)
    return c


def tails(col):
    c = canvas()
    for i in range(5):
        a = -math.pi / 2 + (i - 2) * 0.45
        c.line(8, 13, 8 + math.cos(a) * 6, 13 + math.sin(a) * 9, col if i % 2 else lighten(col, 0.4))
        c.circle(8 + math.cos(a) * 6, 13 + math.sin(a) * 9, 1.3, "ffe45c")
    return c


def eclipse(col):
    c = canvas()
    c.circle(8, 8, 5, "ffe45c", None, WHITE)
    c.circle(9, 7.5, 4.3, "1a1020")
    return c


def wave(col):
    c = canvas()
    for t in range(40):
        u = t / 39
        x = 2 + u * 12
        y = 9 - math.sin(u * math.pi) * 5
        c.line(x, y, x, 13, col if t % 6 else lighten(col, 0.5))
    c.circle(11, 6, 1.5, WHITE)
    return c


def blackout(col):
    c = canvas()
    c.circle(8, 8, 5.5, "1a1020")
    c.blit(bolt(col), 0, 0)
    return c


SPELLS = {
    "bee": {
        "sting_volley": volley, "honey_glaze": drop, "buzz_dash": dash, "wax_wall": wall,
        "pollen_cloud": pollen, "royal_jelly": lambda col: drop("f8f0d0", "crown"),
        "drone_guard": lambda col: shield(col, "drone"), "nectar_rush": flower,
    },
    "bunny": {
        "carrot_toss": carrot, "thump": impact, "burrow": burrow, "clover_heal": clover,
        "bramble_hop": hop, "lucky_foot": paw, "spring_step": spring,
        "warren_guard": lambda col: shield(col, "house"),
    },
    "fox": {
        "ember_slash": slash, "foxfire": ic_flame, "blink": blink, "cinder_trail": trail,
        "smoke_veil": lambda col: cloud("a8a0b0"), "kitsune_mark": mark, "flame_dash": dash,
        "ash_ward": lambda col: shield(col, "ash"),
    },
    "frog": {
        "tongue_lash": lambda col: ic_whip("ff7a9a"), "splash": lambda col: splash("6ab8f0"),
        "lily_heal": heal_leaf, "bog_bubble": lambda col: ic_bubble("8ab060"), "leap": spring,
        "toxic_croak": lambda col: waves("a0e040"), "rain_dance": lambda col: cloud("c8d0e0", "6ab8f0"),
        "tadpole_swarm": lambda col: tadpoles("3a5a3a"),
    },
    "hedgehog": {
        "quill_burst": lambda col: ic_star(col, 8), "roll_out": ball, "bristle_guard": lambda col: shield(col, "spikes"),
        "acorn_snack": ic_nut, "spine_shield": lambda col: shield("a8b0c0", "spikes"), "thorn_ring": ring_of_spikes,
        "hedge_charge": dash, "iron_spines": lambda col: ic_star("a8b0c0", 8),
    },
    "mouse": {
        "zap": bolt, "spark_dash": dash, "spark_coil": coil, "cheese_break": cheese,
        "static_shield": lambda col: shield("6ab8f0", "bolt"), "turbo": chevrons, "gear_up": lambda col: gear_up("b0b0c0"),
        "magnet_pulse": magnet,
    },
    "owl": {
        "moon_ring": lambda col: ic_moon("d8d0ff"), "glide": dash, "star_shower": lambda col: ic_star(GOLD),
        "night_vision": eye, "feather_guard": lambda col: shield(col, "feather"), "hoot": waves,
        "silent_wing": lambda col: ic_feather("d8d0f0"), "lunar_mend": lambda col: heal_moon("d8d0ff"),
    },
    "snail": {
        "bubble_burst": lambda col: ic_bubble("6ab8f0"), "slime_trail": lambda col: ic_drops("8ad060"),
        "shell_spin": lambda col: shell(col, True), "moss_mend": lambda col: heal_leaf("6aa04a"),
        "hard_shell": lambda col: shield("a8b0c0"), "retreat": retreat,
        "mirror_shell": lambda col: shield(col, "mirror"), "steady_pace": hourglass,
    },
}

ULTIMATES = {
    "bee": ("queens_wrath", crown_darts),
    "bunny": ("stampede", stampede),
    "fox": ("nine_tails", tails),
    "frog": ("monsoon", lambda col: cloud("c8d0e0", "6ab8f0")),
    "hedgehog": ("quill_storm", lambda col: ic_star(col, 8)),
    "mouse": ("blackout", blackout),
    "owl": ("eclipse", eclipse),
    "snail": ("tidal_shell", lambda col: wave("3a8ae0")),
}


def all_sources():
    out = []
    for hero, spells in SPELLS.items():
        col = HERO_COLOURS[hero]
        for sid, make in spells.items():
            art_id = "spell_%s_%s" % (hero, sid)
            out.append(sprite("icon_%s.txt" % art_id, "assets/icons/%s.png" % art_id, make(col), art_id, 1, OUTLINE))
    for hero, (uid, make) in ULTIMATES.items():
        col = HERO_COLOURS[hero]
        art_id = "ult_%s_%s" % (hero, uid)
        out.append(sprite("icon_%s.txt" % art_id, "assets/icons/%s.png" % art_id, on_ring(make(col), col), art_id, 1,
                          OUTLINE))
    return out
