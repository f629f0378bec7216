#!/usr/bin/env python3
"""make_icon.py: draws the installer's icon (resource 300) as setup.ico.

The picture is a letter going into an open parcel: the program's blue
envelope above a brown box, with a green arrow pointing down into it. The
file holds a 16 x 16 and a 32 x 32 image in 32-bit colour with an AND mask.
Run it from anywhere; it writes next to itself.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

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


def render(size):
    """Rows bottom-up of (r, g, b, a), sampled 4 x 4 per pixel."""
    rows = []
    n = 4
    for py in range(size - 1, -1, -1):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    c = draw((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits:
                row.append((acc[0] // hits, acc[1] // hits, acc[2] // hits, 255 * hits // (n * n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def image_data(rows, size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(struct.pack("BBBB", b, g, r, a) for row in rows for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in rows:
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + pixels + mask


def main():
    sizes = (16, 32)
    images = [image_data(render(s), s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(os.path.join(HERE, "setup.ico"), "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
