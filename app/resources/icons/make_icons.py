#!/usr/bin/env python3
"""make_icons.py: draws the tray pictures of Pigeonwatch as .ico files.

Each picture is an envelope (the mailbox) with a mark that says the state:
idle (plain envelope), checking (envelope with a green circling arrow dot),
new (yellow envelope with a red badge), failed (envelope with a red cross),
old (grey envelope, opened), flash (inverted new-mail frame), disabled
(grey envelope struck through). Every file holds a 16 x 16 and a 32 x 32
image in 32-bit colour with an AND mask, so the tray and the window captions
pick the size they need. Run it from anywhere; it writes next to itself.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

WHITE = (255, 255, 255)
PAPER = (236, 240, 246)
BLUE = (40, 86, 160)
DARK = (30, 40, 60)
YELLOW = (255, 212, 64)
RED = (214, 36, 36)
GREEN = (40, 160, 60)
GREY = (150, 150, 150)
LIGHTGREY = (210, 210, 210)


def envelope(x, y, body, edge, flap_open=False):
    """Colour of an envelope at normalised (x, y), or None outside it."""
    left, right, top, bottom = 0.06, 0.94, 0.22, 0.84
    if not (left <= x <= right and top <= y <= bottom):
        if flap_open and left <= x <= right and 0.02 <= y < top:
            # the open flap above the body: a triangle pointing up
            cx = 0.5
            if y >= top - (0.5 - abs(x - cx)) * 0.45:
                return edge if y >= top - (0.5 - abs(x - cx)) * 0.45 + 0.0 and abs(x - cx) > 0.40 else body
        return None
    border = 0.07
    if x - left < border or right - x < border or y - top < border or bottom - y < border:
        return edge
    # the flap's two lines from the top corners to the middle
    cx, cy = 0.5, 0.58 if not flap_open else 0.36
    for sx in (left, right):
        # distance from the line (sx, top) -> (cx, cy)
        dx, dy = cx - sx, cy - top
        t = ((x - sx) * dx + (y - top) * dy) / (dx * dx + dy * dy)
        if 0 <= t <= 1:
            px, py = sx + t * dx, top + t * dy
            if ((x - px) ** 2 + (y - py) ** 2) ** 0.5 < 0.055:
                return edge
    return body


def disc(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def picture(name):
    def draw(x, y):
        if name == "idle":
            return envelope(x, y, PAPER, BLUE)
        if name == "checking":
            if disc(x, y, 0.76, 0.76, 0.24):
                if disc(x, y, 0.76, 0.76, 0.11):
                    return WHITE
                return GREEN
            return envelope(x, y, PAPER, BLUE)
        if name == "new":
            if disc(x, y, 0.78, 0.24, 0.22):
                return RED
            return envelope(x, y, YELLOW, DARK)
        if name == "flash":
            if disc(x, y, 0.78, 0.24, 0.22):
                return YELLOW
            return envelope(x, y, RED, YELLOW)
        if name == "failed":
            e = envelope(x, y, LIGHTGREY, DARK)
            d1, d2 = abs((x - 0.18) - (y - 0.12)), abs((x - 0.18) + (y - 0.88))
            if 0.16 <= x <= 0.84 and 0.12 <= y <= 0.88 and min(d1, d2) < 0.09:
                return RED
            return e
        if name == "old":
            return envelope(x, y, LIGHTGREY, GREY, flap_open=True)
        if name == "disabled":
            if abs((x - 0.08) - (y - 0.08)) < 0.07 and 0.05 <= x <= 0.95:
                return DARK
            return envelope(x, y, LIGHTGREY, GREY)
        raise ValueError(name)
    return draw


def render(draw, size):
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


def write_ico(path, draw):
    """Writes the picture draw(x, y) as an .ico file at 16 x 16 and 32 x 32."""
    sizes = (16, 32)
    images = [image_data(render(draw, s), s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


def write_icon(name):
    write_ico(os.path.join(HERE, name + ".ico"), picture(name))


if __name__ == "__main__":
    for icon in ("idle", "checking", "new", "failed", "old", "flash", "disabled"):
        write_icon(icon)
