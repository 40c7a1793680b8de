#!/usr/bin/env python3
"""Draws the keyboard strip's key textures and their resource list.

One octave of piano keys, 532 x 444 pixels, in three variants: no key
pressed ("up"), every black key pressed ("black_down") and every white key
pressed ("white_down"), each for a horizontal keyboard (keys along x, C at
the left, the black keys at the top) and turned for a vertical one
(444 x 532: keys along y, C at the bottom, the black keys on the left).

The geometry is what the keyboard strip measures the keys by: seven white
keys of 76 pixels, black keys over pixels 49-90, 144-185, 272-313, 356-397
and 439-480 and 277 pixels deep. The shading is ours: a pressed key is
darker, so that tinting by brightness shows it in the tint colour.

Standard library only. Usage: make_key_textures.py <output folder>
writes images/*.png and key_textures.qrc there.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
from build_images import png_bytes, write_if_changed  # noqa: E402

OCTAVE = 532
BREADTH = 444
WHITE = 76
BLACK_DEPTH = 277
BLACK_KEYS = [(49, 90), (144, 185), (272, 313), (356, 397), (439, 480)]
VARIANTS = ["up", "black_down", "white_down"]


def black_key_at(a):
    for start, end in BLACK_KEYS:
        if start <= a < end:
            return start, end
    return None


def shade(value, factor):
    return tuple(max(0, min(255, int(round(c * factor)))) for c in value)


def pixel(a, b, variant):
    """Colour at along-axis pixel a (0 = C's left edge) and breadth b (0 = rear)."""
    key = black_key_at(a)
    if key is not None and b < BLACK_DEPTH:
        start, end = key
        pressed = variant == "black_down"
        if a in (start, end - 1):
            return (8, 8, 8)
        if pressed:
            # Sunk in: no lit front edge, a faint sheen along the middle.
            base = (14, 14, 16)
            if abs(a - (start + end) / 2.0) < 3:
                base = (30, 30, 32)
            return base
        base = (32, 32, 36)
        if b > BLACK_DEPTH - 24:
            # The lit front slope of a resting key.
            t = (b - (BLACK_DEPTH - 24)) / 24.0
            return shade((110, 110, 116), 0.6 + 0.4 * t)
        if a - start < 5 or end - a <= 5:
            return (58, 58, 62)
        return base
    within = a % WHITE
    if within == 0 or within == WHITE - 1:
        return (96, 96, 96)
    pressed = variant == "white_down"
    body = (214, 212, 204) if pressed else (246, 245, 240)
    # A shadow under the black keys and toward the rear, a lip at the front.
    if key is not None and b < BLACK_DEPTH + 10:
        body = shade(body, 0.8)
    if b < 16:
        body = shade(body, 0.75 + 0.25 * b / 16.0)
    if b > BREADTH - 18:
        body = shade(body, 0.82 if pressed else 0.9)
    return body


def octave_rows(variant, vertical):
    width, height = (BREADTH, OCTAVE) if vertical else (OCTAVE, BREADTH)
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            if vertical:
                a, b = OCTAVE - 1 - y, x
            else:
                a, b = x, y
            row.extend(pixel(a, b, variant))
        rows.append(bytes(row))
    return width, height, rows


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_key_textures.py <output folder>\n")
        return 2
    folder = sys.argv[1]
    images = os.path.join(folder, "images")
    os.makedirs(images, exist_ok=True)
    names = []
    for orientation in ("horiz", "vert"):
        for variant in VARIANTS:
            name = "%s_%s@2x.png" % (orientation, variant)
            width, height, rows = octave_rows(variant, orientation == "vert")
            write_if_changed(os.path.join(images, name), png_bytes(width, height, rows))
            names.append(name)
    entries = "".join('        <file alias="%s">images/%s</file>\n' % (n, n) for n in names)
    qrc = ('<!DOCTYPE RCC>\n<RCC version="1.0">\n    <qresource prefix="/images">\n%s'
           "    </qresource>\n</RCC>\n" % entries)
    write_if_changed(os.path.join(folder, "key_textures.qrc"), qrc.encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
