#!/usr/bin/env python3
"""Writes the generated pixel-art sources into assets/art_src.

    python3 scripts/art/make_sources.py
    fernwhisk --tool=art_build

The sources are text grids that art_build turns into the packaged PNGs and
manifest entries; the hand-drawn heroes and the first enemies live there as
hand-written sources and are left alone. Every run writes the same files.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import creatures  # noqa: E402
import skill_icons  # noqa: E402
import stage_art  # noqa: E402
import terrain  # noqa: E402
from pixel import write  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def main():
    out = os.path.join(ROOT, "assets", "art_src")
    sources = terrain.all_sources() + creatures.all_sources() + skill_icons.all_sources() + stage_art.all_sources()
    for name, lines in sources:
        write(os.path.join(out, name), lines)
    print("wrote %d sources" % len(sources))


if __name__ == "__main__":
    main()
