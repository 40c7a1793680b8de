"""PNG writing for the pictures the build draws itself (key textures, layout
pictures): standard library only, so a fresh machine needs nothing more."""
import struct
import zlib


def png_bytes(width, height, rows):
    """An 8-bit RGB PNG of rows, each row width * 3 bytes, top row first."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def write_if_changed(path, data):
    """Writes data unless the file already holds it, so an unchanged picture
    does not make the build compile its resources again."""
    try:
        with open(path, "rb") as existing:
            if existing.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as out:
        out.write(data)
