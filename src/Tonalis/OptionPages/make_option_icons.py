#!/usr/bin/env python3
"""Draws the options sheet's pictures and their resource list.

- res/icohd_<name>_512@2x.png and res/icohd_<name>_512_h@2x.png: the page
  selector's icons, 64 x 64 pixels (shown at 22 x 22 on a normal screen),
  light grey and, for the highlighted row, white, on a transparent ground;
- res/analysisView@2x.png: the analysis panel's two sort buttons side by
  side in one 654 x 256 strip, columns 0-326 "sort by intensity", columns
  327-653 "sort by frequency";
- res/custom-color.png: a small colour wheel for the "Custom Color" entry
  of the colour swatch menus;
- res/spectrum_*@2x.png: the analyzer view's five spectrum-type buttons,
  128 x 128: outline only, monochrome fill, outline and monochrome fill,
  coloured fill, outline and coloured fill.
- res/icohd_previewPlayback@2x.png: the playback page's speaker-test
  button, a play triangle beside a loudspeaker, 64 x 64, dark grey.

Flat outlines and fills of lines, circles, boxes and polygons, sampled 4
times per pixel for smooth edges. Standard library only.
Usage: make_option_icons.py <output folder> writes res/*.png and
option_icons.qrc there.
"""
import colorsys
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
from build_images import write_if_changed  # noqa: E402

ICON = 64
NORMAL = (196, 199, 204)
HIGHLIGHTED = (255, 255, 255)
SORT_INK = (84, 92, 106)
SORT_ACCENT = (40, 110, 200)
SAMPLES = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))

NAMES = ("record_opt", "playback_opt", "analyzer_opt", "analyzer_view", "colorscheme", "scale", "notes",
         "ambitus", "navigation", "keyboard", "fonts", "advanced_settings")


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


class Canvas:
    """A transparent RGBA picture; ox, oy shift every primitive."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = bytearray(width * height * 4)
        self.ox = 0
        self.oy = 0

    def shape(self, inside, colour, box, alpha=1.0):
        """Blends colour over every pixel of box by the share of its samples
        for which inside(x, y) holds (shifted coordinates)."""
        x0 = max(0, int(box[0] + self.ox) - 1)
        y0 = max(0, int(box[1] + self.oy) - 1)
        x1 = min(self.width, int(box[2] + self.ox) + 2)
        y1 = min(self.height, int(box[3] + self.oy) + 2)
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = sum(1 for dx, dy in SAMPLES if inside(x + dx - self.ox, y + dy - self.oy))
                if hits:
                    self.blend(x, y, colour, alpha * hits / len(SAMPLES))

    def blend(self, x, y, colour, alpha):
        i = (y * self.width + x) * 4
        old_a = self.pixels[i + 3] / 255.0
        out_a = alpha + old_a * (1.0 - alpha)
        for c in range(3):
            old = self.pixels[i + c]
            self.pixels[i + c] = int(round((colour[c] * alpha + old * old_a * (1.0 - alpha)) / out_a))
        self.pixels[i + 3] = int(round(out_a * 255))

    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour, (x0, y0, x1, y1), alpha)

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

    def polyline(self, points, w, colour):
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            self.line(ax, ay, bx, by, w, colour)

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
        return rgba_png(self.width, self.height, self.pixels)


# --- the page icons, 64 x 64, one ink ------------------------------------------

def gear(c, ink, cx=32, cy=32, r=22, teeth=8):
    for n in range(teeth):
        a = n * 2 * math.pi / teeth
        c.line(cx + (r - 8) * math.cos(a), cy + (r - 8) * math.sin(a),
               cx + r * math.cos(a), cy + r * math.sin(a), 8, ink)
    c.ring(cx, cy, r - 5, 9, ink)


def record_opt(c, ink):
    # A microphone on its stand.
    c.rect(24, 6, 40, 32, ink)
    c.disc(32, 14, 8, ink)
    c.disc(32, 30, 8, ink)
    c.shape(lambda x, y: y >= 30 and 13 ** 2 <= (x - 32) ** 2 + (y - 28) ** 2 <= 17 ** 2, ink, (14, 28, 50, 46))
    c.line(32, 45, 32, 54, 4, ink)
    c.line(21, 56, 43, 56, 4, ink)


def playback_opt(c, ink):
    # A loudspeaker with two sound waves.
    c.rect(8, 24, 18, 40, ink)
    c.polygon([(18, 24), (32, 12), (32, 52), (18, 40)], ink)
    for r in (10, 18):
        c.shape(lambda x, y, r=r: x > 36 and abs(y - 32) < (x - 34) * 1.3
                and (r - 3.5) ** 2 <= (x - 34) ** 2 + (y - 32) ** 2 <= r * r, ink, (34, 32 - r, 34 + r, 32 + r))


def analyzer_opt(c, ink):
    # A wave over two slider controls: the analyzer's input settings.
    points = [(6 + n, 18 - 9 * math.sin(n / 4.5)) for n in range(0, 53, 2)]
    c.polyline(points, 3.5, ink)
    for y, knob in ((40, 22), (54, 42)):
        c.line(6, y, 58, y, 3, ink)
        c.rect(knob - 4, y - 6, knob + 4, y + 6, ink)


def analyzer_view(c, ink):
    # A spectrum: bars under a frame.
    c.frame(4, 6, 60, 58, 3, ink)
    for n, h in enumerate((14, 34, 22, 40, 18, 28, 10)):
        x = 10 + 7 * n
        c.rect(x, 52 - h, x + 5, 52, ink)


def colorscheme(c, ink):
    # A colour ramp: boxes from faint to full.
    c.frame(4, 14, 60, 50, 3, ink)
    for n in range(6):
        x = 9 + 8 * n
        c.rect(x, 19, x + 7, 45, ink, 0.15 + 0.17 * n)


def scale(c, ink):
    # A ruler whose marks grow closer: a logarithmic frequency scale.
    c.line(6, 46, 58, 46, 3, ink)
    x = 8.0
    step = 18.0
    tall = True
    while x < 58:
        c.line(x, 46, x, 18 if tall else 30, 3, ink)
        tall = False
        x += step
        step = max(4.0, step * 0.62)
    c.line(8, 18, 8, 46, 3, ink)


def notes(c, ink):
    # Three note sliders: vertical lines with their knobs.
    for n, knob in enumerate((40, 20, 30)):
        x = 14 + 18 * n
        c.line(x, 6, x, 58, 3, ink)
        c.rect(x - 7, knob - 4, x + 7, knob + 4, ink)


def ambitus(c, ink):
    # A range between two notes: a bar with a note head at each end.
    c.line(32, 14, 32, 50, 4, ink)
    c.line(24, 14, 40, 14, 3, ink)
    c.line(24, 50, 40, 50, 3, ink)
    c.shape(lambda x, y: ((x - 16) / 8.0) ** 2 + ((y - 12) / 5.5) ** 2 <= 1, ink, (8, 6, 24, 18))
    c.shape(lambda x, y: ((x - 48) / 8.0) ** 2 + ((y - 52) / 5.5) ** 2 <= 1, ink, (40, 46, 56, 58))
    c.line(23, 12, 23, -1, 3, ink)
    c.line(55, 52, 55, 36, 3, ink)


def navigation(c, ink):
    # The mouse pointer.
    c.polygon([(16, 6), (16, 50), (27, 40), (35, 58), (42, 55), (34, 37), (49, 37)], ink)


def keyboard(c, ink):
    # A computer keyboard.
    c.frame(3, 16, 61, 50, 3, ink)
    for row in range(3):
        for col in range(7 - (row == 2) * 0):
            x = 8 + 7 * col + (row == 1) * 3
            if x + 5 > 57:
                continue
            c.rect(x, 21 + 8 * row, x + 5, 26 + 8 * row, ink)
    c.rect(16, 39, 48, 45, ink)


def fonts(c, ink):
    # A capital A over a colour stroke.
    c.line(14, 48, 32, 6, 6, ink)
    c.line(50, 48, 32, 6, 6, ink)
    c.line(21, 34, 43, 34, 5, ink)
    c.rect(8, 54, 56, 59, ink)


def advanced_settings(c, ink):
    gear(c, ink)


DRAWINGS = {
    "record_opt": record_opt, "playback_opt": playback_opt, "analyzer_opt": analyzer_opt,
    "analyzer_view": analyzer_view, "colorscheme": colorscheme, "scale": scale, "notes": notes,
    "ambitus": ambitus, "navigation": navigation, "keyboard": keyboard, "fonts": fonts,
    "advanced_settings": advanced_settings,
}


# --- the analysis panel's sort buttons -------------------------------------------

SORT_WIDTH = 327
SORT_HEIGHT = 256


# Each button shows a 327 x 256 slice (its icon is 327/256 times as wide as
# high): the bars fill most of it, and their outline (a falling staircase
# against a ragged row) tells the two apart.
def sort_by_intensity(c):
    # Bars falling from the tallest.
    for n, h in enumerate((200, 172, 144, 116, 88, 60, 32)):
        x = 24 + 41 * n
        c.rect(x, 228 - h, x + 30, 228, SORT_INK)


def sort_by_frequency(c):
    # Bars in their frequency order over an axis.
    for n, h in enumerate((90, 190, 56, 150, 118, 36, 76)):
        x = 24 + 41 * n
        c.rect(x, 212 - h, x + 30, 212, SORT_INK)
    c.rect(16, 222, 312, 236, SORT_ACCENT)


def colour_wheel(side=32):
    c = Canvas(side, side)
    centre = side / 2.0
    r = centre - 1

    for y in range(side):
        for x in range(side):
            hits = []
            for dx, dy in SAMPLES:
                px, py = x + dx - centre, y + dy - centre
                d = math.hypot(px, py)
                if d <= r:
                    hue = (math.atan2(-py, px) / (2 * math.pi)) % 1.0
                    hits.append(colorsys.hsv_to_rgb(hue, min(1.0, d / r * 1.15), 1.0))
            if hits:
                colour = tuple(int(round(255 * sum(h[k] for h in hits) / len(hits))) for k in range(3))
                c.blend(x, y, colour, len(hits) / len(SAMPLES))
    c.ring(centre, centre, r, 1.2, (90, 90, 90))
    return c



# --- the analyzer view's spectrum-type buttons ---------------------------------

SPECTRUM_ICON = 128
SPECTRUM_OUTLINE = (30, 40, 60)
SPECTRUM_MONO = (150, 160, 175)
SPECTRUM_NAMES = (
    ("spectrum_outline_no_fill@2x.png", True, None),
    ("spectrum_monochrome_fill@2x.png", False, "mono"),
    ("spectrum_outline_and_monochrome_fill@2x.png", True, "mono"),
    ("spectrum_fill_no_outline@2x.png", False, "colour"),
    ("spectrum_outline_and_fill@2x.png", True, "colour"),
)


def spectrum_curve(x):
    """The level (0 bottom .. 1 top) of a voice-like spectrum at x in 0..1:
    harmonic peaks falling with frequency."""
    level = 0.12
    for n in range(1, 7):
        level += (0.85 / n) * math.exp(-((x - n * 0.14 + 0.04) / 0.028) ** 2)
    return min(0.95, level)


def spectrum_icon(outline, fill):
    # A frame, and under the curve either nothing, one grey or a colour
    # ramp from the intensity colour map (dark blue at the bottom to red and
    # yellow at the peaks); the outline is drawn over it.
    side = SPECTRUM_ICON
    c = Canvas(side, side)
    left, right, top, bottom = 8, side - 8, 10, side - 10
    height = bottom - top

    def level_y(x):
        return bottom - height * spectrum_curve((x - left) / float(right - left))

    if fill:
        def inside(x, y):
            return left <= x < right and level_y(x) <= y < bottom

        if fill == "mono":
            c.shape(inside, SPECTRUM_MONO, (left, top, right, bottom))
        else:
            ramp = ((20, 30, 140), (0, 150, 220), (40, 200, 80), (250, 210, 30), (230, 40, 30))
            bands = len(ramp)
            for i, colour in enumerate(ramp):
                y1 = bottom - height * i / bands
                y0 = bottom - height * (i + 1) / bands
                c.shape(lambda x, y, y0=y0, y1=y1: inside(x, y) and y0 <= y < y1, colour, (left, y0, right, y1))
    if outline:
        points = [(x, level_y(x)) for x in range(left, right + 1, 2)]
        c.polyline(points, 3.0, SPECTRUM_OUTLINE)
    c.line(left, bottom + 1, right, bottom + 1, 2, (110, 110, 110))
    return c


PREVIEW_INK = (84, 92, 106)


def preview_playback(c, ink=PREVIEW_INK):
    # A play triangle beside a small loudspeaker.
    c.rect(6, 26, 14, 38, ink)
    c.polygon([(14, 26), (24, 18), (24, 46), (14, 38)], ink)
    c.polygon([(32, 14), (58, 32), (32, 50)], ink)


def main():
    folder = sys.argv[1]
    os.makedirs(os.path.join(folder, "res"), exist_ok=True)
    pictures = {}
    for name in NAMES:
        for suffix, ink in (("", NORMAL), ("_h", HIGHLIGHTED)):
            c = Canvas(ICON, ICON)
            DRAWINGS[name](c, ink)
            pictures["icohd_%s_512%s@2x.png" % (name, suffix)] = c

    strip = Canvas(2 * SORT_WIDTH, SORT_HEIGHT)
    sort_by_intensity(strip)
    strip.ox = SORT_WIDTH
    sort_by_frequency(strip)
    strip.ox = 0
    pictures["analysisView@2x.png"] = strip

    pictures["custom-color.png"] = colour_wheel()

    for name, outline, fill in SPECTRUM_NAMES:
        pictures[name] = spectrum_icon(outline, fill)
    preview = Canvas(ICON, ICON)
    preview_playback(preview)
    pictures["icohd_previewPlayback@2x.png"] = preview

    for name, canvas in pictures.items():
        write_if_changed(os.path.join(folder, "res", name), canvas.png())
    entries = "".join('    <file alias="%s">res/%s</file>\n' % (name, name) for name in sorted(pictures))
    qrc = '<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/res">\n' + entries + "  </qresource>\n</RCC>\n"
    write_if_changed(os.path.join(folder, "option_icons.qrc"), qrc.encode("utf-8"))


if __name__ == "__main__":
    main()
