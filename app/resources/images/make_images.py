#!/usr/bin/env python3
"""make_images.py: draws the image strip of the result window and the saved
messages browser: seven pictures of 16 x 15 pixels side by side, on pure
blue, which the windows take as the transparent colour.

By index: 0 a dotted line (nothing to show), 1 a green check mark (new
mail), 2 an open envelope (an old message), 3 a grey question mark (not
confirmed, not checked), 4 a red cross (a failed check, a message marked for
deletion), 5 a closed yellow envelope (a new message), 6 a mailbox (the
tree's root). Run it from anywhere; it writes result_images.bmp next to
itself as a 24-bit bitmap.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

COLOURS = {
    ".": (0, 0, 255),       # transparent
    "k": (40, 40, 40),      # outline
    "w": (255, 255, 255),   # paper
    "G": (128, 128, 128),   # grey
    "d": (96, 96, 96),      # dark grey
    "g": (24, 150, 48),     # green
    "r": (208, 32, 32),     # red
    "y": (255, 220, 72),    # yellow
    "o": (176, 128, 0),     # yellow's edge
    "B": (72, 112, 184),    # the mailbox
    "b": (120, 80, 40),     # the post
}

PICTURES = [
    # 0: a dotted line
    ["................"] * 7 + [".d.d.d.d.d.d.d.."] + ["................"] * 7,
    # 1: a green check mark
    ["................",
     "................",
     ".............gg.",
     "............ggg.",
     "...........ggg..",
     "..........ggg...",
     ".gg......ggg....",
     ".ggg....ggg.....",
     "..ggg..ggg......",
     "...ggggggg......",
     "....ggggg.......",
     ".....ggg........",
     "......g.........",
     "................",
     "................"],
    # 2: an open envelope
    ["................",
     ".......kk.......",
     ".....kkwwkk.....",
     "...kkwwwwwwkk...",
     ".kkwwwwwwwwwwkk.",
     ".kwkwwwwwwwwkwk.",
     ".kwwkwwwwwwkwwk.",
     ".kwwwkwwwwkwwwk.",
     ".kwwwwkkkkwwwwk.",
     ".kwwwkwwwwkwwwk.",
     ".kwwkwwwwwwkwwk.",
     ".kwkwwwwwwwwkwk.",
     ".kkwwwwwwwwwwkk.",
     ".kkkkkkkkkkkkkk.",
     "................"],
    # 3: a grey question mark
    ["................",
     ".....GGGGGG.....",
     "....GGddddGG....",
     "....GG....GG....",
     "..........GG....",
     ".........GG.....",
     "........GG......",
     ".......GG.......",
     ".......GG.......",
     ".......GG.......",
     "................",
     ".......GG.......",
     ".......GG.......",
     "................",
     "................"],
    # 4: a red cross
    ["................",
     ".rr.........rr..",
     ".rrr.......rrr..",
     "..rrr.....rrr...",
     "...rrr...rrr....",
     "....rrr.rrr.....",
     ".....rrrrr......",
     "......rrr.......",
     ".....rrrrr......",
     "....rrr.rrr.....",
     "...rrr...rrr....",
     "..rrr.....rrr...",
     ".rrr.......rrr..",
     ".rr.........rr..",
     "................"],
    # 5: a closed yellow envelope
    ["................",
     "................",
     ".oooooooooooooo.",
     ".ooyyyyyyyyyyoo.",
     ".oyoyyyyyyyyoyo.",
     ".oyyoyyyyyyoyyo.",
     ".oyyyoyyyyoyyyo.",
     ".oyyyyooooyyyyo.",
     ".oyyyyyyyyyyyyo.",
     ".oyyyyyyyyyyyyo.",
     ".oyyyyyyyyyyyyo.",
     ".oyyyyyyyyyyyyo.",
     ".oooooooooooooo.",
     "................",
     "................"],
    # 6: a mailbox on its post, the flag up
    ["................",
     "....kkkkkkk.....",
     "...kBBBBBBBk.r..",
     "..kBBBBBBBBBkrr.",
     "..kBkkkBBBBBkrr.",
     "..kBkwkBBBBBkr..",
     "..kBkkkBBBBBkr..",
     "..kBBBBBBBBBkr..",
     "..kkkkkkkkkkk...",
     "......bb........",
     "......bb........",
     "......bb........",
     "......bb........",
     "....bbbbbb......",
     "................"],
]

WIDTH, HEIGHT = 16, 15


def main():
    for index, rows in enumerate(PICTURES):
        assert len(rows) == HEIGHT and all(len(r) == WIDTH for r in rows), index
    width = WIDTH * len(PICTURES)
    row_bytes = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in reversed(range(HEIGHT)):  # bottom-up
        row = bytearray()
        for picture in PICTURES:
            for ch in picture[y]:
                r, g, b = COLOURS[ch]
                row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        pixels += row
    header = struct.pack("<IiiHHIIiiII", 40, width, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
    with open(os.path.join(HERE, "result_images.bmp"), "wb") as f:
        f.write(file_header + header + pixels)


if __name__ == "__main__":
    main()
