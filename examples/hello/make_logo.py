#!/usr/bin/env python3
"""Draws logo.bmp: a 48 x 48, 24-bit, bottom-up Windows bitmap of a saddlebag.

The committed logo.bmp is this script's output; run it again after a change.
"""
import struct
import sys

W = H = 48
SKY = (236, 244, 250)
LEATHER = (139, 90, 43)
FLAP = (101, 62, 28)
BUCKLE = (230, 190, 60)
STITCH = (205, 160, 110)


def colour(x, y):
    """The colour at (x, y), y counted from the top."""
    inside_bag = 8 <= x <= 39 and 14 <= y <= 41
    corner = (x < 12 or x > 35) and y > 37 and (min(abs(x - 11), abs(x - 36)) ** 2 + (y - 37) ** 2 > 16)
    if inside_bag and not corner:
        if 14 <= y <= 24:
            if 21 <= x <= 26 and 21 <= y <= 26:
                return BUCKLE
            return FLAP
        if 21 <= x <= 26 and 21 <= y <= 26:
            return BUCKLE
        if (x in (10, 37) or y == 39) and (x + y) % 3:
            return STITCH
        return LEATHER
    if 18 <= x <= 29 and 6 <= y <= 13 and (x in (18, 19, 28, 29) or y in (6, 7)):
        return FLAP  # the strap
    return SKY


def main(path):
    row_bytes = (W * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in reversed(range(H)):  # bottom-up rows
        row = bytearray()
        for x in range(W):
            r, g, b = colour(x, y)
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        pixels += row
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, 'wb') as f:
        f.write(header + info + pixels)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'logo.bmp')
