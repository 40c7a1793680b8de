#!/usr/bin/env python3
"""Draws the welcome dialog's two layout pictures and their resource list.

Each picture is a sketch of the main window in one layout, 854 x 480 pixels
(shown at 427 x 240 on a normal screen, hence the "@2x" names):

- modern_layout@2x.png, the logarithmic layout: a musical staff and a piano
  beside the spectrogram, the harmonics drawing closer towards the top, a
  fundamental pitch line, and the spectrum at the right with its frequency
  running upwards like the spectrogram's;
- classic_layout@2x.png, the linear layout: the spectrogram alone with evenly
  spaced harmonics, and the spectrum below it with its frequency running
  across.

Standard library only. Usage: make_layout_pictures.py <output folder>
writes res/*.png and layout_pictures.qrc there.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
from build_images import png_bytes, write_if_changed  # noqa: E402

WIDTH = 854
HEIGHT = 480

FRAME = (200, 203, 208)
WINDOW = (240, 241, 243)
TITLE = (72, 86, 110)
RULER = (226, 228, 232)
TICK = (120, 124, 130)
GRAM = (14, 18, 46)
HARMONIC = (250, 190, 60)
PITCH = (90, 230, 120)
PAPER = (252, 252, 250)
INK = (30, 30, 34)
KEY_WHITE = (246, 245, 240)
KEY_BLACK = (32, 32, 36)
SPECTRUM = (30, 34, 40)
CURVE = (110, 190, 255)


class Canvas:
    def __init__(self, width, height, colour):
        self.width = width
        self.height = height
        self.pixels = bytearray(bytes(colour) * (width * height))

    def rect(self, x0, y0, x1, y1, colour):
        """Fills [x0, x1) x [y0, y1), clipped to the canvas."""
        x0, x1 = max(0, int(x0)), min(self.width, int(x1))
        y0, y1 = max(0, int(y0)), min(self.height, int(y1))
        if x0 >= x1:
            return
        run = bytes(colour) * (x1 - x0)
        for y in range(y0, y1):
            start = (y * self.width + x0) * 3
            self.pixels[start:start + len(run)] = run

    def png(self):
        stride = self.width * 3
        rows = (self.pixels[y * stride:(y + 1) * stride] for y in range(self.height))
        return png_bytes(self.width, self.height, rows)


def window_frame(canvas):
    """Title bar and time ruler; returns the client area below the ruler."""
    canvas.rect(0, 0, WIDTH, HEIGHT, FRAME)
    canvas.rect(6, 6, WIDTH - 6, HEIGHT - 6, WINDOW)
    canvas.rect(6, 6, WIDTH - 6, 34, TITLE)
    canvas.rect(6, 34, WIDTH - 6, 58, RULER)
    for x in range(20, WIDTH - 6, 40):
        canvas.rect(x, 46, x + 2, 58, TICK)
    return 14, 66, WIDTH - 14, HEIGHT - 14


def harmonics(canvas, x0, y0, x1, y1, logarithmic):
    """Harmonic bands of a voice gliding up and down, on a dark spectrogram."""
    canvas.rect(x0, y0, x1, y1, GRAM)
    height = y1 - y0
    fundamental_row = None
    for x in range(int(x0), int(x1), 2):
        glide = 1.0 + 0.25 * math.sin((x - x0) / (x1 - x0) * 2.0 * math.pi)
        for n in range(1, 13):
            f = 200.0 * n * glide
            if logarithmic:
                t = (math.log(f) - math.log(100.0)) / (math.log(6000.0) - math.log(100.0))
            else:
                t = f / 4000.0
            if not 0.0 <= t < 1.0:
                continue
            y = y1 - t * height
            strength = max(0.25, 1.0 - 0.07 * n)
            colour = tuple(int(GRAM[i] + (HARMONIC[i] - GRAM[i]) * strength) for i in range(3))
            canvas.rect(x, y - 2, x + 2, y + 2, colour)
            if n == 1:
                fundamental_row = y
        if logarithmic and fundamental_row is not None:
            canvas.rect(x, fundamental_row - 1, x + 2, fundamental_row + 1, PITCH)


def staff(canvas, x0, y0, x1, y1):
    canvas.rect(x0, y0, x1, y1, PAPER)
    middle = (y0 + y1) / 2
    for line in range(5):
        y = middle - 60 + line * 16
        canvas.rect(x0 + 6, y, x1 - 6, y + 2, INK)
    canvas.rect(x0 + 14, middle - 70, x0 + 17, middle + 10, INK)


def piano(canvas, x0, y0, x1, y1):
    canvas.rect(x0, y0, x1, y1, KEY_WHITE)
    key = 18
    y = y1
    index = 0
    while y > y0:
        canvas.rect(x0, y - 1, x1, y, TICK)
        if index % 7 not in (2, 6):
            canvas.rect(x0, y - key - 5, x0 + (x1 - x0) * 0.6, y - key + 6, KEY_BLACK)
        y -= key
        index += 1


def spectrum(canvas, x0, y0, x1, y1, frequency_upwards):
    """A harmonic spectrum; its frequency axis runs up or across."""
    canvas.rect(x0, y0, x1, y1, SPECTRUM)
    along = (y1 - y0) if frequency_upwards else (x1 - x0)
    across = (x1 - x0) if frequency_upwards else (y1 - y0)
    for i in range(int(along)):
        t = i / along
        level = 0.08
        for n in range(1, 13):
            centre = (n * 200.0) / 4000.0
            if frequency_upwards:
                centre = (math.log(n * 200.0) - math.log(100.0)) / (math.log(6000.0) - math.log(100.0))
            level += max(0.0, 1.0 - 0.07 * n) * math.exp(-((t - centre) / 0.012) ** 2)
        extent = min(1.0, level) * (across - 8)
        if frequency_upwards:
            y = y1 - 1 - i
            canvas.rect(x0, y, x0 + extent, y + 1, CURVE)
        else:
            x = x0 + i
            canvas.rect(x, y1 - extent, x + 1, y1, CURVE)


def modern_layout():
    canvas = Canvas(WIDTH, HEIGHT, WINDOW)
    x0, y0, x1, y1 = window_frame(canvas)
    staff(canvas, x0, y0, x0 + 70, y1)
    piano(canvas, x0 + 74, y0, x0 + 114, y1)
    harmonics(canvas, x0 + 118, y0, x1 - 174, y1, True)
    spectrum(canvas, x1 - 170, y0, x1, y1, True)
    return canvas


def classic_layout():
    canvas = Canvas(WIDTH, HEIGHT, WINDOW)
    x0, y0, x1, y1 = window_frame(canvas)
    harmonics(canvas, x0, y0, x1, y1 - 124, False)
    spectrum(canvas, x0, y1 - 120, x1, y1, False)
    return canvas


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_layout_pictures.py <output folder>\n")
        return 2
    folder = sys.argv[1]
    pictures = os.path.join(folder, "res")
    os.makedirs(pictures, exist_ok=True)
    names = []
    for name, draw in (("modern_layout@2x.png", modern_layout), ("classic_layout@2x.png", classic_layout)):
        write_if_changed(os.path.join(pictures, name), draw().png())
        names.append(name)
    entries = "".join('        <file alias="%s">res/%s</file>\n' % (n, n) for n in names)
    qrc = ('<!DOCTYPE RCC>\n<RCC version="1.0">\n    <qresource prefix="/res">\n%s'
           "    </qresource>\n</RCC>\n" % entries)
    write_if_changed(os.path.join(folder, "layout_pictures.qrc"), qrc.encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
