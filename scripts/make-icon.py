#!/usr/bin/env python3
"""Draws setup.exe's icon, a saddlebag with a strap, flap and buckle, and
writes it as resources/setup.ico: a 32 x 32 and a 16 x 16 image, both with a
palette of 16 colours (the drawing uses seven, and four bits a pixel take half
the room of eight in every installer). Every shape is described in unit coordinates so that
both sizes come from one drawing.

Usage: scripts/make-icon.py [OUTPUT]"""
import struct
import sys
from pathlib import Path

BITS = 4
COLOURS = 1 << BITS
PALETTE = [
    (0, 0, 0),        # 0: unused behind the transparency mask
    (62, 36, 16),     # 1: outline
    (139, 90, 43),    # 2: leather
    (104, 64, 28),    # 3: flap
    (84, 52, 22),     # 4: strap
    (222, 172, 48),   # 5: buckle
    (170, 112, 56),   # 6: highlight
]


def inside_rounded(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def body(x, y):
    return inside_rounded(x, y, 0.10, 0.30, 0.90, 0.94, 0.14)


def flap(x, y):
    return inside_rounded(x, y, 0.10, 0.30, 0.90, 0.60, 0.12)


def strap(x, y):
    d = ((x - 0.5) ** 2 + (y - 0.34) ** 2) ** 0.5
    return y <= 0.34 and 0.22 <= d <= 0.31


def buckle(x, y):
    return 0.40 <= x <= 0.60 and 0.50 <= y <= 0.66


def buckle_hole(x, y):
    return 0.46 <= x <= 0.54 and 0.55 <= y <= 0.61


def colour_at(x, y, step):
    def edge(shape):
        # On the shape, with a neighbour one pixel away outside it.
        return shape(x, y) and not all(
            shape(x + dx, y + dy) for dx, dy in ((step, 0), (-step, 0), (0, step), (0, -step)))

    if buckle(x, y):
        return 3 if buckle_hole(x, y) else 5
    if body(x, y) or flap(x, y):
        if edge(body) or (edge(flap) and y > 0.45):
            return 1
        if flap(x, y):
            return 6 if y < 0.36 and 0.2 < x < 0.8 else 3
        return 2
    if strap(x, y):
        return 4
    return None


def image(size):
    step = 1.0 / size
    rows = []
    for py in range(size):
        rows.append([colour_at((px + 0.5) * step, (py + 0.5) * step, step) for px in range(size)])

    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, BITS, 0, 0, 0, 0, 0, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0)
                       for r, g, b in PALETTE + [(0, 0, 0)] * (COLOURS - len(PALETTE)))
    pixels = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rows):  # bottom-up
        indices = [c or 0 for c in row]
        # Two pixels a byte, the left one in the high half; rows padded to 4 bytes.
        packed = bytes((indices[px] << 4) | indices[px + 1] for px in range(0, size, 2))
        pixels += packed + bytes(-len(packed) % 4)
        bits = bytearray(mask_stride)
        for px, c in enumerate(row):
            if c is None:
                bits[px // 8] |= 0x80 >> (px % 8)
        mask += bits
    return header + palette + bytes(pixels) + bytes(mask)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "setup.ico"
    images = [(32, image(32)), (16, image(16))]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits in images:
        data += struct.pack("<BBBBHHII", size, size, COLOURS, 0, 1, BITS, len(bits), offset)
        offset += len(bits)
    data += b"".join(bits for _, bits in images)
    out.write_bytes(data)
    print(f"make-icon: {out} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
