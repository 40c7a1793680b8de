#!/usr/bin/env python3
"""Draws the views' two small images and writes them as PNG files:

  Resources/res/standardbutton-closetab-disabled-16.png
      16 x 16: a grey cross on a transparent ground (a disabled close-tab
      button).
  Resources/images/transcribecursor32.png
      32 x 32: a white arrow pointer with a black outline, its tip the
      top-left pixel (the cursor's hot spot), and to its right a white
      eighth note with a black outline; transparent elsewhere.

Usage: scripts/make-view-images.py [repository root]
Only the standard library is needed (zlib and struct write the PNG).
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, top row first."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter type: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def close_tab_cross():
    size = 16
    grey = (128, 128, 128)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            cx, cy = x + 0.5, y + 0.5
            d = min(segment_distance(cx, cy, 4.5, 4.5, 11.5, 11.5),
                    segment_distance(cx, cy, 11.5, 4.5, 4.5, 11.5))
            # A stroke 2 pixels wide with a one-pixel soft edge.
            coverage = max(0.0, min(1.0, 1.5 - d))
            row.append(grey + (int(round(coverage * 255)),))
        rows.append(row)
    return size, rows


# The pointer, row by row from its tip: "X" outline, "." fill.
ARROW = [
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.X X..X",
    "XX  X..X",
    "X    X..X",
    "     X..X",
    "      X..X",
    "      X..X",
    "       XX",
]


def note_mask(size):
    """The eighth note's filled shape: a tilted oval head, a stem rising from
    its right side and a flag curving down from the stem's top."""
    inside = set()
    head_x, head_y = 18.0, 26.0
    stem_x0, stem_x1, stem_top = 20.6, 22.4, 10.0
    angle = math.radians(-25)
    for y in range(size):
        for x in range(size):
            cx, cy = x + 0.5, y + 0.5
            # Head: an ellipse, radii 3.6 and 2.5, turned by the angle.
            dx, dy = cx - head_x, cy - head_y
            u = dx * math.cos(angle) - dy * math.sin(angle)
            v = dx * math.sin(angle) + dy * math.cos(angle)
            if (u / 3.6) ** 2 + (v / 2.5) ** 2 <= 1.0:
                inside.add((x, y))
            # Stem.
            if stem_x0 <= cx <= stem_x1 and stem_top <= cy <= head_y:
                inside.add((x, y))
            # Flag: a quadratic curve from the stem's top, 1.1 pixels each side.
            for i in range(41):
                t = i / 40.0
                ax, ay = 21.5, stem_top + 0.5
                bx, by = 27.5, 14.0
                ex, ey = 26.0, 20.5
                fx = (1 - t) ** 2 * ax + 2 * (1 - t) * t * bx + t * t * ex
                fy = (1 - t) ** 2 * ay + 2 * (1 - t) * t * by + t * t * ey
                if math.hypot(cx - fx, cy - fy) <= 1.1:
                    inside.add((x, y))
                    break
    return inside


def transcribe_cursor():
    size = 32
    clear = (0, 0, 0, 0)
    white = (255, 255, 255, 255)
    black = (0, 0, 0, 255)
    rows = [[clear] * size for _ in range(size)]
    for y, line in enumerate(ARROW):
        for x, c in enumerate(line):
            if c == "X":
                rows[y][x] = black
            elif c == ".":
                rows[y][x] = white
    note = note_mask(size)
    for (x, y) in note:
        rows[y][x] = white
    # The note's outline: every pixel next to the shape (8 neighbours).
    for y in range(size):
        for x in range(size):
            if (x, y) in note:
                continue
            if any((x + dx, y + dy) in note for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                rows[y][x] = black
    return size, rows


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    size, rows = close_tab_cross()
    write_png(os.path.join(root, "Resources/res/standardbutton-closetab-disabled-16.png"), size, size, rows)
    size, rows = transcribe_cursor()
    write_png(os.path.join(root, "Resources/images/transcribecursor32.png"), size, size, rows)


if __name__ == "__main__":
    main()
