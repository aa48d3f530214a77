#!/usr/bin/env python3
"""Re-encodes the RGBA pictures with the 'Up' row filter for every row.

ImageMagick picks a filter per row, mostly Paeth, whose undoing is the slowest part of decoding
a PNG: for our 256 x 256 tiles 'Up' everywhere decodes in about 60 % of the time and the files
come out a little smaller. The pixels do not change. Pictures of other kinds (palette, grey)
are left as they are.

Usage: repack_png.py DIR...   (every *.png below each DIR; needs ImageMagick's convert)
"""
import os
import struct
import subprocess
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    if not data.startswith(SIGNATURE):
        raise ValueError("not a PNG")
    i = len(SIGNATURE)
    while i < len(data):
        (n,) = struct.unpack(">I", data[i:i + 4])
        yield data[i + 4:i + 8], data[i + 8:i + 8 + n]
        i += 12 + n


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def repack(path):
    """Rewrites `path` with Up-filtered rows; returns (old size, new size) or None if skipped."""
    data = open(path, "rb").read()
    parts = list(chunks(data))
    kinds = [k for k, _ in parts]
    header = parts[0][1]
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    if colour != 6 or depth != 8 or interlace != 0 or set(kinds) != {b"IHDR", b"IDAT", b"IEND"}:
        return None
    rgba = subprocess.run(["convert", path, "-depth", "8", "RGBA:-"], check=True, capture_output=True).stdout
    stride = width * 4
    if len(rgba) != stride * height:
        raise ValueError(f"{path}: convert gave {len(rgba)} bytes for {width} x {height}")
    out = bytearray()
    previous = bytes(stride)
    for y in range(height):
        row = rgba[y * stride:(y + 1) * stride]
        out.append(2)  # Up
        out += bytes((a - b) & 0xFF for a, b in zip(row, previous))
        previous = row
    packed = SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(out), 9)) + chunk(b"IEND", b"")
    if packed != data:
        with open(path, "wb") as f:
            f.write(packed)
    return len(data), len(packed)


def main(dirs):
    before = after = count = 0
    for top in dirs:
        for folder, _, files in os.walk(top):
            for name in sorted(files):
                if name.endswith(".png"):
                    sizes = repack(os.path.join(folder, name))
                    if sizes:
                        before += sizes[0]
                        after += sizes[1]
                        count += 1
    print(f"repacked {count} pictures: {before} -> {after} bytes")


if __name__ == "__main__":
    main(sys.argv[1:])
