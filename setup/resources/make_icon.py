#!/usr/bin/env python3
"""make_icon.py: draws the installer's icon (resource 300) as setup.ico.

The picture is a letter going into an open parcel: the program's blue
envelope above a brown box, with a green arrow pointing down into it. The
file holds a 16 x 16 and a 32 x 32 image in 32-bit colour with an AND mask,
written by the program's icon script (app/resources/icons/make_icons.py).
Run it from anywhere; it writes next to itself.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The program's icon script draws and writes the pictures (a build tool; the
# installer itself shares no code with the program).
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "resources", "icons"))
import make_icons  # noqa: E402

PAPER = (236, 240, 246)
BLUE = (40, 86, 160)
TAN = (214, 170, 108)
BROWN = (122, 78, 36)
DARKTAN = (176, 128, 70)
GREEN = (40, 160, 60)


def envelope(x, y):
    """The envelope in its own square (0..1), or None outside it."""
    left, right, top, bottom = 0.0, 1.0, 0.0, 1.0
    if not (left <= x <= right and top <= y <= bottom):
        return None
    border = 0.1
    if x < border or 1 - x < border or y < border or 1 - y < border:
        return BLUE
    # the flap's two lines from the top corners to the middle
    for sx in (0.0, 1.0):
        dx, dy = 0.5 - sx, 0.6
        t = ((x - sx) * dx + y * dy) / (dx * dx + dy * dy)
        if 0 <= t <= 1:
            px, py = sx + t * dx, t * dy
            if ((x - px) ** 2 + (y - py) ** 2) ** 0.5 < 0.08:
                return BLUE
    return PAPER


def draw(x, y):
    # the box's front, in front of everything
    if 0.08 <= x <= 0.92 and 0.56 <= y <= 0.96:
        if x < 0.13 or x > 0.87 or y > 0.91 or y < 0.61:
            return BROWN
        if 0.46 <= x <= 0.54:
            return DARKTAN  # the tape
        return TAN
    # the open flaps, left and right
    if 0.46 <= y < 0.56:
        if 0.0 <= x <= 0.22 and y >= 0.56 - (0.22 - x) * 0.45:
            return DARKTAN
        if 0.78 <= x <= 1.0 and y >= 0.56 - (x - 0.78) * 0.45:
            return DARKTAN
    # the green arrow, down into the box
    if 0.60 <= x <= 0.96 and 0.02 <= y <= 0.52:
        cx = 0.78
        if y <= 0.30 and abs(x - cx) <= 0.07:
            return GREEN
        if 0.30 < y <= 0.52 and abs(x - cx) <= (0.52 - y) * 0.8:
            return GREEN
    # the envelope, half in the box
    return envelope((x - 0.10) / 0.56, (y - 0.14) / 0.56)


def main():
    make_icons.write_ico(os.path.join(HERE, "setup.ico"), draw)


if __name__ == "__main__":
    main()
