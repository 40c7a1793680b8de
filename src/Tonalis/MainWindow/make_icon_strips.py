#!/usr/bin/env python3
"""Draws the main window's icon strips and their resource list.

Every strip is one row of square tiles whose side is the strip's height
(42 pixels: 21 on a normal screen, hence the "@2x" names); the window cuts
tile n out of columns n * 42 to n * 42 + 41. The glyphs are simple flat
drawings: outlines and fills of lines, circles, boxes and triangles on a
transparent ground, sampled 4 times per pixel for smooth edges.

Standard library only. Usage: make_icon_strips.py <output folder>
writes res/*.png and icon_strips.qrc there.
"""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
from build_images import write_if_changed  # noqa: E402

S = 42

INK = (52, 58, 70)
BLUE = (40, 110, 200)
GREEN = (40, 160, 70)
RED = (205, 45, 45)
ORANGE = (235, 150, 30)
GREY = (150, 154, 160)
PAPER = (250, 250, 246)
YELLOW = (240, 200, 60)
SAMPLES = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))


def rgba_png(width, height, pixels):
    """An 8-bit RGBA PNG of the pixel bytes, top row first."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    stride = width * 4
    raw = b"".join(b"\x00" + bytes(pixels[y * stride:(y + 1) * stride]) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


class Strip:
    def __init__(self, tiles):
        self.width = S * tiles
        self.pixels = bytearray(self.width * S * 4)
        self.ox = 0

    def tile(self, index):
        self.ox = index * S
        return self

    def shape(self, inside, colour, box=(0, 0, S, S)):
        """Blends colour over every pixel of the tile's box by the share of
        its samples for which inside(x, y) holds (tile coordinates)."""
        x0, y0, x1, y1 = (max(0, int(box[0]) - 1), max(0, int(box[1]) - 1),
                          min(S, int(box[2]) + 2), min(S, int(box[3]) + 2))
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = sum(1 for dx, dy in SAMPLES if inside(x + dx, y + dy))
                if hits:
                    self.blend(self.ox + x, y, colour, hits / len(SAMPLES))

    def blend(self, x, y, colour, alpha):
        i = (y * self.width + x) * 4
        old_a = self.pixels[i + 3] / 255.0
        out_a = alpha + old_a * (1.0 - alpha)
        for c in range(3):
            old = self.pixels[i + c]
            self.pixels[i + c] = int(round((colour[c] * alpha + old * old_a * (1.0 - alpha)) / out_a))
        self.pixels[i + 3] = int(round(out_a * 255))

    # --- primitives, tile coordinates ------------------------------------

    def rect(self, x0, y0, x1, y1, colour):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour, (x0, y0, x1, y1))

    def frame(self, x0, y0, x1, y1, w, colour):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1
                   and not (x0 + w <= x < x1 - w and y0 + w <= y < y1 - w), colour, (x0, y0, x1, y1))

    def disc(self, cx, cy, r, colour):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour, (cx - r, cy - r, cx + r, cy + r))

    def ring(self, cx, cy, r, w, colour):
        self.shape(lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour,
                   (cx - r, cy - r, cx + r, cy + r))

    def line(self, ax, ay, bx, by, w, colour):
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1.0

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
            px, py = ax + t * dx - x, ay + t * dy - y
            return px * px + py * py <= (w / 2.0) ** 2

        self.shape(inside, colour, (min(ax, bx) - w, min(ay, by) - w, max(ax, bx) + w, max(ay, by) + w))

    def polygon(self, points, colour):
        def inside(x, y):
            result = False
            j = len(points) - 1
            for i, (xi, yi) in enumerate(points):
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    result = not result
                j = i
            return result

        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.shape(inside, colour, (min(xs), min(ys), max(xs), max(ys)))

    def png(self):
        return rgba_png(self.width, S, self.pixels)


# --- glyphs -------------------------------------------------------------------

def magnifier(t, sign):
    t.ring(17, 17, 12, 3, INK)
    t.line(26, 26, 37, 37, 5, INK)
    if sign in "+-":
        t.line(11, 17, 23, 17, 3, BLUE)
    if sign == "+":
        t.line(17, 11, 17, 23, 3, BLUE)
    if sign == "box":
        t.frame(11, 12, 23, 22, 2, BLUE)
    if sign == "full":
        t.line(10, 17, 24, 17, 2, BLUE)
        t.polygon([(8, 17), (12, 13), (12, 21)], BLUE)
        t.polygon([(26, 17), (22, 13), (22, 21)], BLUE)


def spectrogram(t, vertical):
    t.frame(5, 5, 37, 37, 2, INK)
    for k, level in enumerate((0.8, 0.55, 0.35, 0.2)):
        pos = 10 + 7 * k
        colour = (int(40 + 200 * level), int(60 + 120 * level), 90)
        if vertical:
            t.rect(8, 35 - pos + 4, 34, 35 - pos + 7, colour)
        else:
            t.rect(pos, 8, pos + 4, 34, colour)


def spectrum(t, vertical):
    t.frame(5, 5, 37, 37, 2, INK)
    peaks = [(9, 30), (14, 12), (19, 26), (24, 17), (29, 28), (33, 24)]
    for (a, b), (c, d) in zip(peaks, peaks[1:]):
        if vertical:
            t.line(42 - b, a, 42 - d, c, 3, BLUE)
        else:
            t.line(a, b, c, d, 3, BLUE)


def gear(t):
    for k in range(8):
        angle = k * math.pi / 4
        t.line(21 + 10 * math.cos(angle), 21 + 10 * math.sin(angle),
               21 + 16 * math.cos(angle), 21 + 16 * math.sin(angle), 6, INK)
    t.ring(21, 21, 12, 6, INK)


def window_boxes(t, kind):
    if kind == "horizontal":
        t.frame(6, 6, 36, 20, 3, INK)
        t.frame(6, 22, 36, 36, 3, INK)
    elif kind == "vertical":
        t.frame(6, 6, 20, 36, 3, INK)
        t.frame(22, 6, 36, 36, 3, INK)
    elif kind == "single":
        t.frame(6, 6, 36, 36, 3, INK)
        t.rect(6, 6, 36, 12, INK)
    else:
        t.frame(4, 10, 28, 36, 3, INK)
        t.line(31, 6, 31, 20, 4, GREEN)
        t.line(24, 13, 38, 13, 4, GREEN)


def padlock(t):
    t.ring(21, 16, 9, 3, INK)
    t.rect(10, 18, 32, 36, ORANGE)
    t.frame(10, 18, 32, 36, 2, INK)
    t.disc(21, 26, 2.5, INK)


def triangle(t, direction, colour, x0=10, x1=32):
    if direction == "right":
        t.polygon([(x0, 8), (x1, 21), (x0, 34)], colour)
    else:
        t.polygon([(x1, 8), (x0, 21), (x1, 34)], colour)


def document(t):
    t.polygon([(9, 4), (26, 4), (33, 11), (33, 38), (9, 38)], PAPER)
    t.line(9, 4, 26, 4, 2, INK)
    t.line(26, 4, 33, 11, 2, INK)
    t.line(33, 11, 33, 38, 2, INK)
    t.line(33, 38, 9, 38, 2, INK)
    t.line(9, 38, 9, 4, 2, INK)


def disk(t, x=8, y=6, side=28):
    t.rect(x, y, x + side, y + side, BLUE)
    t.rect(x + 6, y, x + side - 6, y + 9, PAPER)
    t.rect(x + 5, y + side - 11, x + side - 5, y + side - 2, PAPER)


def arrow(t, leftwards):
    if leftwards:
        t.line(14, 21, 33, 21, 5, BLUE)
        t.polygon([(5, 21), (17, 11), (17, 31)], BLUE)
    else:
        t.line(9, 21, 28, 21, 5, BLUE)
        t.polygon([(37, 21), (25, 11), (25, 31)], BLUE)


def flag(t, colour):
    t.line(10, 5, 10, 38, 3, INK)
    t.polygon([(11, 6), (33, 12), (11, 20)], colour)


def thumb(t, up):
    colour = GREEN if up else RED
    t.rect(8, 18 if up else 8, 14, 34 if up else 24, colour)
    if up:
        t.polygon([(16, 18), (22, 6), (27, 8), (25, 18), (34, 18), (34, 34), (16, 34)], colour)
    else:
        t.polygon([(16, 24), (22, 36), (27, 34), (25, 24), (34, 24), (34, 8), (16, 8)], colour)


def speaker(t, crossed):
    t.polygon([(6, 16), (13, 16), (22, 8), (22, 34), (13, 26), (6, 26)], INK)
    if crossed:
        t.line(26, 14, 36, 28, 3, RED)
        t.line(36, 14, 26, 28, 3, RED)
    else:
        for r in (10, 16):
            t.shape(lambda x, y, r=r: x > 25 and (r - 2.5) ** 2 <= (x - 22) ** 2 + (y - 21) ** 2 <= r * r, BLUE)


def note_sliders(t):
    for k, knob in enumerate((26, 14, 20)):
        x = 10 + 11 * k
        t.line(x, 6, x, 36, 2, GREY)
        t.rect(x - 4, knob - 3, x + 4, knob + 3, BLUE)


def main():
    folder = sys.argv[1]
    os.makedirs(os.path.join(folder, "res"), exist_ok=True)
    strips = {}

    m = Strip(16)
    spectrogram(m.tile(0), True)
    spectrum(m.tile(1), True)
    gear(m.tile(2))
    magnifier(m.tile(3), "+")
    magnifier(m.tile(4), "-")
    magnifier(m.tile(5), "box")
    magnifier(m.tile(6), "full")
    window_boxes(m.tile(7), "horizontal")
    window_boxes(m.tile(8), "vertical")
    window_boxes(m.tile(9), "single")
    window_boxes(m.tile(10), "new")
    padlock(m.tile(11))
    m.tile(12).disc(21, 21, 8, GREY)
    m.tile(13).disc(21, 21, 8, GREY)
    spectrogram(m.tile(14), False)
    spectrum(m.tile(15), False)
    strips["hiresMainframe@2x.png"] = m

    v = Strip(6)
    triangle(v.tile(0), "right", GREEN)
    v.tile(1).rect(10, 10, 32, 32, INK)
    v.tile(2).disc(21, 21, 12, RED)
    v.tile(3).disc(18, 24, 7, BLUE)
    v.tile(3).line(31, 6, 31, 18, 3, GREEN)
    v.tile(3).line(25, 12, 37, 12, 3, GREEN)
    for k, colour in ((4, GREY), (5, RED)):
        v.tile(k).disc(18, 24, 7, BLUE)
        v.tile(k).line(26, 6, 36, 16, 3, colour)
        v.tile(k).line(36, 6, 26, 16, 3, colour)
    strips["hiresTransportVowelChart@2x.png"] = v

    e = Strip(9)
    document(e.tile(0))
    e.tile(1).polygon([(4, 12), (16, 12), (19, 16), (36, 16), (36, 34), (4, 34)], ORANGE)
    e.tile(1).polygon([(9, 20), (40, 20), (35, 34), (4, 34)], YELLOW)
    disk(e.tile(2))
    t = e.tile(3)
    t.ring(13, 31, 6, 2.5, INK)
    t.ring(29, 31, 6, 2.5, INK)
    t.line(16, 26, 30, 5, 3, GREY)
    t.line(26, 26, 12, 5, 3, GREY)
    t = e.tile(4)
    t.rect(6, 6, 26, 28, PAPER)
    t.frame(6, 6, 26, 28, 2, INK)
    t.rect(15, 14, 36, 36, PAPER)
    t.frame(15, 14, 36, 36, 2, INK)
    t = e.tile(5)
    t.rect(8, 8, 34, 38, ORANGE)
    t.rect(14, 5, 28, 11, INK)
    t.rect(12, 14, 30, 34, PAPER)
    t = e.tile(6)
    t.line(10, 10, 32, 32, 5, RED)
    t.line(32, 10, 10, 32, 5, RED)
    arrow(e.tile(7), True)
    arrow(e.tile(8), False)
    strips["hiresEdit@2x.png"] = e

    k = Strip(6)
    flag(k.tile(0), ORANGE)
    k.tile(0).line(30, 24, 30, 36, 3, GREEN)
    k.tile(0).line(24, 30, 36, 30, 3, GREEN)
    thumb(k.tile(1), True)
    thumb(k.tile(2), False)
    flag(k.tile(3), ORANGE)
    k.tile(3).line(24, 24, 36, 36, 3, RED)
    k.tile(3).line(36, 24, 24, 36, 3, RED)
    t = k.tile(4)
    t.rect(8, 10, 12, 32, INK)
    triangle(t, "left", BLUE, 13, 33)
    t = k.tile(5)
    t.rect(30, 10, 34, 32, INK)
    triangle(t, "right", BLUE, 9, 29)
    strips["hiresMarkersWide@2x.png"] = k

    f = Strip(3)
    t = f.tile(0)
    t.rect(8, 12, 34, 30, (255, 210, 120))
    t.line(8, 8, 8, 34, 3, ORANGE)
    t.line(34, 8, 34, 34, 3, ORANGE)
    t = f.tile(1)
    t.line(21, 6, 21, 36, 3, BLUE)
    t.polygon([(14, 6), (28, 6), (21, 14)], BLUE)
    t = f.tile(2)
    t.line(21, 6, 21, 36, 3, GREEN)
    t.ring(21, 10, 5, 2, GREEN)
    strips["hiresMarkerTypeFilter@2x.png"] = f

    u = Strip(10)
    for n in (0, 2, 3, 5, 7):
        u.tile(n).disc(21, 21, 6, GREY)
    t = u.tile(1)
    t.disc(21, 21, 16, BLUE)
    t.ring(21, 17, 6, 3, PAPER)
    t.rect(14, 11, 21, 18, BLUE)
    t.rect(19, 20, 23, 27, PAPER)
    t.rect(19, 29, 23, 33, PAPER)
    disk(u.tile(4), 4, 4, 24)
    disk(u.tile(4), 14, 14, 24)
    t = u.tile(6)
    for n in range(5):
        t.line(4, 10 + 5 * n, 38, 10 + 5 * n, 1.5, INK)
    t.disc(24, 25, 4, INK)
    t.line(27.5, 25, 27.5, 10, 1.5, INK)
    t = u.tile(8)
    t.line(10, 34, 32, 10, 6, ORANGE)
    t.polygon([(6, 38), (8, 30), (13, 35)], INK)
    t = u.tile(9)
    t.ring(21, 21, 13, 3.5, GREEN)
    t.polygon([(30, 4), (38, 14), (26, 16)], GREEN)
    strips["hiresMenuImages@2x.png"] = u

    p = Strip(6)
    t = p.tile(0)
    t.rect(6, 10, 10, 32, INK)
    triangle(t, "left", INK, 11, 23)
    triangle(t, "left", INK, 22, 34)
    triangle(p.tile(1), "right", GREEN)
    p.tile(2).rect(10, 10, 32, 32, INK)
    p.tile(3).disc(21, 21, 12, RED)
    t = p.tile(4)
    triangle(t, "right", INK, 8, 20)
    triangle(t, "right", INK, 19, 31)
    t.rect(32, 10, 36, 32, INK)
    t = p.tile(5)
    t.rect(5, 12, 28, 31, INK)
    t.polygon([(28, 21), (38, 13), (38, 30)], INK)
    strips["hiresTransportVideo@2x.png"] = p

    s = Strip(10)
    speaker(s.tile(0), False)
    speaker(s.tile(1), True)
    t = s.tile(2)
    t.disc(21, 13, 8, RED)
    t.line(21, 20, 21, 38, 3, INK)
    s.tile(3).disc(21, 21, 6, GREY)
    note_sliders(s.tile(4))
    t = s.tile(5)
    for n in range(28):
        x0, x1 = 7 + n, 8 + n
        t.line(x0, 21 - 11 * math.sin(x0 / 4.0), x1, 21 - 11 * math.sin(x1 / 4.0), 3, BLUE)
    t = s.tile(6)
    t.line(17, 6, 14, 36, 3, INK)
    t.line(28, 6, 25, 36, 3, INK)
    t.line(7, 15, 36, 15, 3, INK)
    t.line(6, 27, 35, 27, 3, INK)
    t = s.tile(7)
    for row in range(4):
        for col in range(4):
            if (row + col) % 2 == 0:
                t.rect(5 + 8 * col, 5 + 8 * row, 13 + 8 * col, 13 + 8 * row, GREY)
    t.frame(5, 5, 37, 37, 2, INK)
    t = s.tile(8)
    for n in range(6):
        t.line(5, 7 + 6 * n, 37, 7 + 6 * n, 2, INK if n % 2 else BLUE)
    t = s.tile(9)
    t.ring(21, 18, 13, 7, RED)
    strips["hiresSliders@2x.png"] = s

    c = Strip(4)
    t = c.tile(0)
    for n in range(6):
        t.line(6 + 6 * n, 8, 6 + 6 * n, 34, 2, INK)
    t = c.tile(1)
    x = 6.0
    step = 12.0
    while x < 38:
        t.line(x, 8, x, 34, 2, INK)
        x += step
        step = max(2.0, step * 0.6)
    t = c.tile(2)
    t.line(21, 10, 21, 38, 4, BLUE)
    t.polygon([(21, 3), (12, 14), (30, 14)], BLUE)
    t = c.tile(3)
    t.line(4, 21, 32, 21, 4, BLUE)
    t.polygon([(39, 21), (28, 12), (28, 30)], BLUE)
    strips["hiresScale@2x.png"] = c

    b = Strip(3)
    b.tile(0).disc(21, 21, 6, GREY)
    t = b.tile(1)
    for n in range(8):
        angle = n * math.pi / 4
        t.line(21 + 11 * math.cos(angle), 21 + 11 * math.sin(angle),
               21 + 17 * math.cos(angle), 21 + 17 * math.sin(angle), 3, ORANGE)
    t.disc(21, 21, 8, YELLOW)
    t = b.tile(2)
    t.disc(21, 21, 15, PAPER)
    t.shape(lambda x, y: x >= 21 and (x - 21) ** 2 + (y - 21) ** 2 <= 225, INK)
    t.ring(21, 21, 15, 2, INK)
    strips["hiresCalibration@2x.png"] = b

    mic = Strip(1)
    t = mic.tile(0)
    t.rect(15, 4, 27, 24, INK)
    t.disc(21, 10, 6, INK)
    t.disc(21, 22, 6, INK)
    t.ring(21, 20, 11, 2.5, INK)
    t.line(21, 31, 21, 37, 3, INK)
    t.line(14, 37, 28, 37, 3, INK)
    strips["microphone@2x.png"] = mic

    # The snap tile's magnet opening: clear the upper half of its ring.
    magnet = s.tile(9)
    for y in range(0, 18):
        for x in range(8, 34):
            i = (y * magnet.width + magnet.ox + x) * 4
            magnet.pixels[i:i + 4] = b"\x00\x00\x00\x00"
    magnet.rect(8, 10, 15, 18, GREY)
    magnet.rect(27, 10, 34, 18, GREY)

    for name, strip in strips.items():
        write_if_changed(os.path.join(folder, "res", name), strip.png())
    entries = "".join('        <file alias="%s">res/%s</file>\n' % (name, name) for name in sorted(strips))
    qrc = ('<!DOCTYPE RCC>\n<RCC version="1.0">\n    <qresource prefix="/res">\n%s'
           '    </qresource>\n</RCC>\n') % entries
    write_if_changed(os.path.join(folder, "icon_strips.qrc"), qrc.encode("ascii"))


if __name__ == "__main__":
    main()
