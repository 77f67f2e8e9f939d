#!/usr/bin/env python3
"""Draws the program's icon (packaging/icons/SIZE/charpos.png) with nothing
but the standard library: a string of five character cells, the fourth one
found and marked from below. Run it again after changing the drawing."""
import os
import struct
import zlib

BACKGROUND = (0x23, 0x4E, 0x8C)
CELL = (0xF4, 0xF6, 0xFA)
FOUND = (0xF2, 0xA1, 0x2C)


def inside_rounded(x, y, left, top, right, bottom, radius):
    if not (left <= x < right and top <= y < bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def colour_at(x, y):
    """The drawing on a 0..1 square; None is transparent."""
    if not inside_rounded(x, y, 0.02, 0.02, 0.98, 0.98, 0.18):
        return None
    cells = 5
    width, gap, top, bottom = 0.15, 0.025, 0.30, 0.52
    left0 = (1 - cells * width - (cells - 1) * gap) / 2
    for i in range(cells):
        left = left0 + i * (width + gap)
        if inside_rounded(x, y, left, top, left + width, bottom, 0.03):
            return FOUND if i == 3 else CELL
    found_mid = left0 + 3 * (width + gap) + width / 2
    if inside_triangle(x, y, (found_mid, 0.58), (found_mid - 0.11, 0.74), (found_mid + 0.11, 0.74)):
        return FOUND
    if found_mid - 0.035 <= x <= found_mid + 0.035 and 0.72 <= y <= 0.86:
        return FOUND
    return BACKGROUND


def render(size, samples=4):
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter type: none
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = samples * samples
            row += bytes([r // a, g // a, b // a, 255 * a // n] if a else [0, 0, 0, 0])
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for size in (48, 64, 128, 256):
        folder = os.path.join(here, "icons", f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "charpos.png"), "wb") as f:
            f.write(png(size, render(size)))
