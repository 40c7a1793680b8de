#!/usr/bin/env python3
"""Draws the splash picture of the helper program, res/splash_Lumo_Pro.png,
and its resource list splash_picture.qrc.

994 x 628 pixels, 8-bit RGB (shown at half that size on a normal screen):
a night-blue gradient, a band of harmonics rising from a fundamental like a
spectrogram's, a thin frame, and the word "LUMO" in block letters.

Standard library only. Usage: make_splash_picture.py <output folder>
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from build_images import png_bytes, write_if_changed  # noqa: E402

WIDTH = 994
HEIGHT = 628

TOP = (10, 16, 44)
BOTTOM = (36, 22, 70)
HARMONIC = (250, 190, 60)
PITCH = (90, 230, 120)
FRAME = (120, 130, 170)
LETTER = (240, 242, 250)

# 5 x 7 block letters.
GLYPHS = {
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
}


def blend(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def draw():
    rows = []
    for y in range(HEIGHT):
        rows.append(bytearray(bytes(blend(TOP, BOTTOM, y / (HEIGHT - 1))) * WIDTH))

    def put(x, y, colour, alpha=1.0):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            row = rows[y]
            old = tuple(row[x * 3:x * 3 + 3])
            row[x * 3:x * 3 + 3] = bytes(blend(old, colour, alpha))

    # Harmonics of a gently gliding fundamental, fading towards the top.
    base_line = HEIGHT - 70
    for x in range(60, WIDTH - 60):
        f0 = 38 + 10 * math.sin(x / 140.0)
        for k in range(1, 12):
            y = int(base_line - k * f0)
            if y < 40:
                break
            strength = max(0.15, 1.0 - k / 12.0)
            colour = PITCH if k == 1 else HARMONIC
            for dy in (-1, 0, 1):
                put(x, y + dy, colour, strength * (1.0 if dy == 0 else 0.45))

    # The frame.
    for x in range(20, WIDTH - 20):
        for y in (20, HEIGHT - 21):
            put(x, y, FRAME)
    for y in range(20, HEIGHT - 20):
        for x in (20, WIDTH - 21):
            put(x, y, FRAME)

    # The name, centred in the upper half.
    cell = 18
    word = "LUMO"
    width = len(word) * 6 * cell - cell
    left = (WIDTH - width) // 2
    top = 120
    for i, letter in enumerate(word):
        for gy, line in enumerate(GLYPHS[letter]):
            for gx, bit in enumerate(line):
                if bit != "1":
                    continue
                x0 = left + (i * 6 + gx) * cell
                y0 = top + gy * cell
                for y in range(y0, y0 + cell):
                    row = rows[y]
                    row[x0 * 3:(x0 + cell) * 3] = bytes(LETTER) * cell
    return rows


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "res"), exist_ok=True)
    picture = os.path.join(out, "res", "splash_Lumo_Pro.png")
    write_if_changed(picture, png_bytes(WIDTH, HEIGHT, draw()))
    write_if_changed(os.path.join(out, "splash_picture.qrc"),
                     ("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n"
                      "    <file>res/splash_Lumo_Pro.png</file>\n  </qresource>\n</RCC>\n").encode())


if __name__ == "__main__":
    main()
