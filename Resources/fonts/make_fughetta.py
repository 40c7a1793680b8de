#!/usr/bin/env python3
"""Draws the music font "Fughetta" and writes it as a TrueType file.

The glyphs are our own simple outlines, built from ellipses and stroked
centre lines, at the code points the pitch-range view writes:

  U+00DF  note head            U+0023  sharp          U+0062  flat
  U+0026  treble clef          U+003F  bass clef
  U+00C3  upper ottava mark    U+00D7  lower ottava mark
  U+002E  ottava dot           U+0020  space

Conventions the view relies on: 1000 units per em; one staff space is
STAFF_SPACE units (0.264 em, so a font of pixel size d has staff spaces of
0.264 d pixels); every glyph's baseline is the staff position it belongs
to: the centre of a note head and of an accidental's note head, the G line
of the treble clef, the F line of the bass clef, the middle of an ottava
mark and of a dot. The note head is NOTE_HEAD_ADVANCE wide; an accidental
advances by its own width, so "#" + note head puts the head to the right of
the sharp.

Usage: make_fughetta.py OUTPUT.ttf   (needs fontTools: Debian python3-fonttools)
"""
import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_EM = 1000
STAFF_SPACE = 264
NOTE_HEAD_ADVANCE = 380
ASCENT = 1200
DESCENT = 900


def signed_area(points):
    area = 0.0
    for i, (x0, y0) in enumerate(points):
        x1, y1 = points[(i + 1) % len(points)]
        area += x0 * y1 - x1 * y0
    return area / 2.0


def clockwise(points):
    """TrueType fills contours that run clockwise (y up); holes run the other way."""
    return list(reversed(points)) if signed_area(points) > 0 else list(points)


def counter_clockwise(points):
    return list(reversed(clockwise(points)))


def ellipse(cx, cy, rx, ry, angle_deg=0.0, steps=40):
    a = math.radians(angle_deg)
    ca, sa = math.cos(a), math.sin(a)
    pts = []
    for i in range(steps):
        t = 2.0 * math.pi * i / steps
        x, y = rx * math.cos(t), ry * math.sin(t)
        pts.append((cx + x * ca - y * sa, cy + x * sa + y * ca))
    return pts


def rectangle(x0, y0, x1, y1):
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


def quad_along(p, q, half_from, half_to):
    """The quadrilateral of a stroke segment from p to q, widths at both ends."""
    dx, dy = q[0] - p[0], q[1] - p[1]
    length = math.hypot(dx, dy) or 1.0
    nx, ny = -dy / length, dx / length
    return [(p[0] + nx * half_from, p[1] + ny * half_from), (q[0] + nx * half_to, q[1] + ny * half_to),
            (q[0] - nx * half_to, q[1] - ny * half_to), (p[0] - nx * half_from, p[1] - ny * half_from)]


def stroke(points, width, end_width=None):
    """A thick polyline: one quadrilateral per segment and a round joint at every
    point. The pieces overlap; all run clockwise, so the non-zero fill unites them."""
    end_width = width if end_width is None else end_width
    n = len(points)
    widths = [width + (end_width - width) * i / max(1, n - 1) for i in range(n)]
    contours = []
    for i in range(n - 1):
        contours.append(quad_along(points[i], points[i + 1], widths[i] / 2.0, widths[i + 1] / 2.0))
    for i in range(n):
        contours.append(ellipse(points[i][0], points[i][1], widths[i] / 2.0, widths[i] / 2.0, steps=12))
    return contours


def catmull_rom(control, samples=8):
    """A smooth centre line through the control points."""
    pts = [control[0]] + list(control) + [control[-1]]
    out = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        for s in range(samples):
            t = s / samples
            t2, t3 = t * t, t * t * t
            out.append(tuple(0.5 * ((2 * p1[k]) + (-p0[k] + p2[k]) * t + (2 * p0[k] - 5 * p1[k] + 4 * p2[k] - p3[k]) * t2
                                    + (-p0[k] + 3 * p1[k] - 3 * p2[k] + p3[k]) * t3) for k in range(2)))
    out.append(control[-1])
    return out


def scaled(points, s=STAFF_SPACE, dx=0.0, dy=0.0):
    return [(dx + x * s, dy + y * s) for x, y in points]


# ---------------------------------------------------------------- glyphs
# Each returns a list of contours (filled clockwise, holes counter-clockwise).

def note_head():
    return [clockwise(ellipse(NOTE_HEAD_ADVANCE / 2.0, 0, 165, 118, angle_deg=20))]


def sharp():
    s = STAFF_SPACE
    contours = [clockwise(rectangle(70, -1.45 * s, 100, 1.25 * s)),
                clockwise(rectangle(165, -1.25 * s, 195, 1.45 * s))]
    for y in (-0.45 * s, 0.45 * s):
        contours.append(clockwise([(30, y - 40), (30, y + 30), (235, y + 90), (235, y + 20)]))
    return contours


def flat():
    s = STAFF_SPACE
    contours = [clockwise(rectangle(40, -0.55 * s, 72, 2.3 * s))]
    outer = ellipse(110, 0.05 * s, 110, 0.62 * s, angle_deg=-30)
    hole = ellipse(112, 0.1 * s, 55, 0.36 * s, angle_deg=-30)
    contours.append(clockwise(outer))
    contours.append(counter_clockwise(hole))
    return contours


def treble_clef():
    # Centre line in staff spaces, the G line at y = 0: the curl around G,
    # up to the loop above the staff, down through the middle to the hook.
    line = catmull_rom([(1.25, 0.15), (1.0, -0.35), (1.55, -0.65), (2.05, -0.2), (1.95, 0.55), (1.2, 0.9),
                        (0.55, 0.4), (0.55, -0.5), (1.2, -1.1), (2.1, -0.95), (2.5, -0.1), (2.2, 1.0),
                        (1.45, 1.95), (1.1, 3.0), (1.35, 3.85), (1.75, 3.3), (1.55, 2.2), (1.35, 0.5),
                        (1.2, -1.5), (1.0, -2.3), (0.55, -2.4), (0.35, -2.0)])
    contours = [clockwise(c) for c in stroke(scaled(line), 0.22 * STAFF_SPACE, 0.14 * STAFF_SPACE)]
    contours.append(clockwise(ellipse(0.62 * STAFF_SPACE, -1.95 * STAFF_SPACE, 0.28 * STAFF_SPACE,
                                      0.28 * STAFF_SPACE)))
    return contours


def bass_clef():
    s = STAFF_SPACE
    # A filled head on the F line, the arc over it and the tail down left.
    contours = [clockwise(ellipse(0.45 * s, 0.05 * s, 0.3 * s, 0.3 * s))]
    line = catmull_rom([(0.3, 0.2), (0.7, 0.85), (1.45, 0.95), (2.0, 0.45), (1.95, -0.45), (1.3, -1.4),
                        (0.25, -2.2)])
    contours += [clockwise(c) for c in stroke(scaled(line), 0.28 * s, 0.1 * s)]
    for y in (0.5, -0.5):
        contours.append(clockwise(ellipse(2.45 * s, y * s, 0.13 * s, 0.13 * s, steps=16)))
    return contours


def eight(dx):
    s = STAFF_SPACE
    return [clockwise(ellipse(dx + 0.4 * s, 0.45 * s, 0.32 * s, 0.3 * s)),
            counter_clockwise(ellipse(dx + 0.4 * s, 0.45 * s, 0.17 * s, 0.15 * s)),
            clockwise(ellipse(dx + 0.4 * s, -0.35 * s, 0.38 * s, 0.36 * s)),
            counter_clockwise(ellipse(dx + 0.4 * s, -0.35 * s, 0.22 * s, 0.2 * s))]


def small_letters(dx, last):
    """"va" or "vb" after the eight, in x-height 0.6 staff spaces."""
    s = STAFF_SPACE
    w = 0.09 * s
    contours = [clockwise(c) for c in stroke(scaled([(0.0, 0.1), (0.22, -0.7), (0.44, 0.1)], dx=dx), w)]
    if last == "a":
        contours += [clockwise(c) for c in stroke(scaled([(0.86, -0.12), (0.86, -0.7)], dx=dx), w)]
        contours.append(clockwise(ellipse(dx + 0.68 * s, -0.4 * s, 0.2 * s, 0.27 * s)))
        contours.append(counter_clockwise(ellipse(dx + 0.68 * s, -0.4 * s, 0.11 * s, 0.17 * s)))
    else:
        contours += [clockwise(c) for c in stroke(scaled([(0.55, 0.7), (0.55, -0.7)], dx=dx), w)]
        contours.append(clockwise(ellipse(dx + 0.74 * s, -0.4 * s, 0.2 * s, 0.27 * s)))
        contours.append(counter_clockwise(ellipse(dx + 0.74 * s, -0.4 * s, 0.11 * s, 0.17 * s)))
    return contours


def ottava(last):
    return eight(30) + small_letters(0.95 * STAFF_SPACE, last)


def dot():
    return [clockwise(ellipse(60, 0, 38, 38, steps=16))]


GLYPHS = [
    # name, code point, contours, advance width
    ("space", 0x20, [], 150),
    ("numbersign", 0x23, sharp(), 265),
    ("ampersand", 0x26, treble_clef(), int(2.9 * STAFF_SPACE)),
    ("period", 0x2E, dot(), 120),
    ("question", 0x3F, bass_clef(), int(2.8 * STAFF_SPACE)),
    ("b", 0x62, flat(), 230),
    ("Atilde", 0xC3, ottava("a"), int(2.2 * STAFF_SPACE)),
    ("multiply", 0xD7, ottava("b"), int(2.2 * STAFF_SPACE)),
    ("germandbls", 0xDF, note_head(), NOTE_HEAD_ADVANCE),
]


def glyph_of(contours):
    pen = TTGlyphPen(None)
    for contour in contours:
        pen.moveTo((round(contour[0][0]), round(contour[0][1])))
        for x, y in contour[1:]:
            pen.lineTo((round(x), round(y)))
        pen.closePath()
    return pen.glyph()


def build(path):
    order = [".notdef"] + [g[0] for g in GLYPHS]
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({code: name for name, code, _, _ in GLYPHS})
    notdef = [clockwise(rectangle(50, 0, 450, 700)), counter_clockwise(rectangle(100, 50, 400, 650))]
    glyphs = {".notdef": glyph_of(notdef)}
    advances = {".notdef": 500}
    for name, _, contours, advance in GLYPHS:
        glyphs[name] = glyph_of(contours)
        advances[name] = advance
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    metrics = {}
    for name in order:
        g = glyf[name]
        metrics[name] = (advances[name], getattr(g, "xMin", 0) if g.numberOfContours else 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    fb.setupNameTable({"familyName": "Fughetta", "styleName": "Regular",
                       "uniqueFontIdentifier": "Fughetta Regular lumoapp",
                       "fullName": "Fughetta", "psName": "Fughetta-Regular", "version": "Version 1.0",
                       "copyright": "Drawn for lumoapp"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0, usWinAscent=ASCENT,
                usWinDescent=DESCENT, fsType=0, achVendID="LUMO")
    fb.setupPost()
    fb.save(path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_fughetta.py OUTPUT.ttf\n")
        sys.exit(2)
    build(sys.argv[1])
