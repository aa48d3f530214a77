#!/usr/bin/env python3
"""The game's logo (the picture the settings screen shares): four light picture frames on an accent
tile, the game's idea in one look. Plain Python: no image library needed."""
import struct
import sys
import zlib

SIZE = 256
ACCENT = (0xF6, 0xA6, 0x23)
FRAME = (0xFF, 0xFA, 0xF0)
INK = (0x24, 0x2C, 0x48)


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def coverage(x, y, shape):
    # 4x4 supersampling for smooth edges.
    hits = sum(shape(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
    return hits / 16


def main(out):
    tile = lambda x, y: inside_round_rect(x, y, 8, 8, SIZE - 8, SIZE - 8, 44)
    frames = []
    for col in range(2):
        for row in range(2):
            x0 = 40 + col * 92
            y0 = 40 + row * 92
            frames.append((x0, y0, x0 + 84, y0 + 84))
    frame = lambda x, y: any(inside_round_rect(x, y, *f, 16) for f in frames)
    # A dot in each frame: the "picture".
    dots = [((f[0] + f[2]) / 2, (f[1] + f[3]) / 2) for f in frames]
    dot = lambda x, y: any((x - cx) ** 2 + (y - cy) ** 2 <= 18 * 18 for cx, cy in dots)
    rows = []
    for y in range(SIZE):
        line = bytearray([0])
        for x in range(SIZE):
            a = coverage(x, y, tile)
            f = coverage(x, y, frame)
            d = coverage(x, y, dot)
            rgb = [ACCENT[k] * (1 - f) + FRAME[k] * f for k in range(3)]
            rgb = [rgb[k] * (1 - d) + INK[k] * d for k in range(3)]
            line += bytes([round(c) for c in rgb] + [round(a * 255)])
        rows.append(bytes(line))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", raw) + chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1])
