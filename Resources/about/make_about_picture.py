"""Draws the About dialog's background, ":/res/lumo-pro-dlg@2x.jpg", at build
time: a dark gradient with two bands of sound waves above and below the
credits. Drawn at twice the dialog's nominal size (960 x 640 for 480 x 320).

The picture is written as a baseline JPEG by the small encoder below, with
the standard library only, so a fresh machine needs nothing more. The
encoder keeps to the simplest valid form: 4:2:0 colour, quality 90, and
Huffman tables in which every symbol has a code of one fixed length (4 bits
for DC sizes, 8 bits for AC run/size pairs); that costs a little size and
no decoder ever has a table it cannot read.

    make_about_picture.py OUTPUT.jpg
"""
import math
import struct
import sys

WIDTH = 960
HEIGHT = 640

LUMA_QUANT = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_QUANT = [
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99]


def zigzag_order():
    """Natural (row-major) index of each zigzag position."""
    order = []
    for s in range(15):
        cells = [(y, s - y) for y in range(8) if 0 <= s - y < 8]
        if s % 2 == 0:
            cells.reverse()
        order.extend(y * 8 + x for y, x in cells)
    return order


ZIGZAG = zigzag_order()


def scaled_table(table, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [min(255, max(1, (q * scale + 50) // 100)) for q in table]


# DCT basis: BASIS[u][x] = C(u) / 2 * cos((2x + 1) u pi / 16).
BASIS = [[(math.sqrt(0.5) if u == 0 else 1.0) / 2 * math.cos((2 * x + 1) * u * math.pi / 16)
          for x in range(8)] for u in range(8)]


def dct_quantized(block, quant):
    """block: 64 level-shifted samples, row-major. Returns the quantised
    coefficients in zigzag order."""
    first = block[0]
    if all(v == first for v in block):
        coefficients = [0.0] * 64
        coefficients[0] = first * 8.0
    else:
        rows = [block[r * 8:r * 8 + 8] for r in range(8)]
        # Along each row, then along each column.
        across = [[sum(b * v for b, v in zip(basis, row)) for basis in BASIS] for row in rows]
        coefficients = [0.0] * 64
        for u in range(8):
            column = [across[r][u] for r in range(8)]
            for v in range(8):
                coefficients[v * 8 + u] = sum(b * c for b, c in zip(BASIS[v], column))
    return [int(round(coefficients[n] / quant[n])) for n in ZIGZAG]


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.value = 0
        self.count = 0

    def write(self, code, length):
        self.value = (self.value << length) | code
        self.count += length
        while self.count >= 8:
            byte = (self.value >> (self.count - 8)) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)  # byte stuffing
            self.count -= 8
        self.value &= (1 << self.count) - 1

    def flush(self):
        if self.count:
            self.write((1 << (8 - self.count)) - 1, 8 - self.count)


DC_SYMBOLS = list(range(12))
AC_SYMBOLS = [0x00, 0xF0] + [(run << 4) | size for run in range(16) for size in range(1, 11)]
DC_CODE = {symbol: (index, 4) for index, symbol in enumerate(DC_SYMBOLS)}
AC_CODE = {symbol: (index, 8) for index, symbol in enumerate(AC_SYMBOLS)}


def magnitude(value):
    """(size category, the value's bits) as JPEG codes them."""
    size = abs(value).bit_length()
    bits = value if value >= 0 else value + (1 << size) - 1
    return size, bits


def encode_block(writer, coefficients, previous_dc):
    size, bits = magnitude(coefficients[0] - previous_dc)
    writer.write(*DC_CODE[size])
    if size:
        writer.write(bits, size)
    run = 0
    last = max((n for n in range(1, 64) if coefficients[n]), default=0)
    for n in range(1, last + 1):
        value = coefficients[n]
        if value == 0:
            run += 1
            continue
        while run > 15:
            writer.write(*AC_CODE[0xF0])
            run -= 16
        size, bits = magnitude(value)
        writer.write(*AC_CODE[(run << 4) | size])
        writer.write(bits, size)
        run = 0
    if last < 63:
        writer.write(*AC_CODE[0x00])
    return coefficients[0]


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def huffman_table(table_class, table_id, symbols, length):
    counts = [0] * 16
    counts[length - 1] = len(symbols)
    return bytes([(table_class << 4) | table_id] + counts + symbols)


def encode_jpeg(width, height, pixel, quality=90):
    """pixel(x, y) -> (r, g, b); width and height multiples of 16."""
    luma_q = scaled_table(LUMA_QUANT, quality)
    chroma_q = scaled_table(CHROMA_QUANT, quality)
    luma = [[0.0] * width for _ in range(height)]
    cb = [[0.0] * width for _ in range(height)]
    cr = [[0.0] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x, y)
            luma[y][x] = 0.299 * r + 0.587 * g + 0.114 * b - 128
            cb[y][x] = -0.168736 * r - 0.331264 * g + 0.5 * b
            cr[y][x] = 0.5 * r - 0.418688 * g - 0.081312 * b
    writer = BitWriter()
    dc = [0, 0, 0]
    for my in range(0, height, 16):
        for mx in range(0, width, 16):
            for by, bx in ((0, 0), (0, 8), (8, 0), (8, 8)):
                block = [int(round(luma[my + by + r][mx + bx + c])) for r in range(8) for c in range(8)]
                dc[0] = encode_block(writer, dct_quantized(block, luma_q), dc[0])
            for index, plane in ((1, cb), (2, cr)):
                # 2 x 2 averages: the chroma is sampled at half resolution.
                block = [int(round((plane[my + 2 * r][mx + 2 * c] + plane[my + 2 * r][mx + 2 * c + 1]
                                    + plane[my + 2 * r + 1][mx + 2 * c] + plane[my + 2 * r + 1][mx + 2 * c + 1]) / 4))
                         for r in range(8) for c in range(8)]
                dc[index] = encode_block(writer, dct_quantized(block, chroma_q), dc[index])
    writer.flush()

    out = bytearray(b"\xFF\xD8")
    out += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    out += segment(0xDB, bytes([0] + [luma_q[n] for n in ZIGZAG]) + bytes([1] + [chroma_q[n] for n in ZIGZAG]))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3)
                   + bytes([1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]))
    out += segment(0xC4, huffman_table(0, 0, DC_SYMBOLS, 4) + huffman_table(1, 0, AC_SYMBOLS, 8))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0]))
    out += writer.out
    out += b"\xFF\xD9"
    return bytes(out)


def background(x, y):
    """Night blue to violet from top to bottom, with a soft glow at the
    centre and two bands of sine waves: one above the text area and one
    below it."""
    t = y / (HEIGHT - 1)
    r = 14 + 52 * t
    g = 22 + 14 * t
    b = 58 + 54 * t
    dx = (x - WIDTH / 2) / WIDTH
    dy = (y - HEIGHT / 2) / HEIGHT
    glow = math.exp(-(dx * dx + dy * dy) * 6.0)
    r += 30 * glow
    g += 34 * glow
    b += 44 * glow
    for centre, amplitude, period, phase, colour in WAVES:
        wave = centre + amplitude * math.sin(2 * math.pi * x / period + phase) * math.sin(math.pi * x / WIDTH)
        distance = abs(y - wave)
        if distance < 6:
            weight = (1 - distance / 6) ** 2
            r += (colour[0] - r) * weight
            g += (colour[1] - g) * weight
            b += (colour[2] - b) * weight
    return (min(255, r), min(255, g), min(255, b))


# (centre line, amplitude, period, phase, colour), all in picture pixels.
WAVES = [
    (62, 34, 240, 0.0, (120, 200, 255)),
    (66, 24, 170, 1.3, (190, 150, 255)),
    (590, 30, 210, 0.6, (120, 200, 255)),
    (586, 20, 300, 2.1, (255, 190, 120)),
]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_about_picture.py OUTPUT.jpg")
    data = encode_jpeg(WIDTH, HEIGHT, background)
    try:
        with open(sys.argv[1], "rb") as existing:
            if existing.read() == data:
                return
    except OSError:
        pass
    with open(sys.argv[1], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
