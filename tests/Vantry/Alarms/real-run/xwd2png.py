#!/usr/bin/python3
"""Turns an xwd dump of a 24- or 32-bit TrueColor screen into a PNG, without
Qt or ImageMagick:  xwd2png.py in.xwd out.png"""

import struct
import sys
import zlib


def convert(src, dst):
    data = open(src, "rb").read()
    h = struct.unpack(">25I", data[:100])
    header_size, byte_order, bpp, stride = h[0], h[7], h[11], h[12]
    width, height, ncolors = h[4], h[5], h[19]
    masks = h[14:17]
    if bpp not in (24, 32):
        raise SystemExit("only 24/32 bits per pixel, not %d" % bpp)
    pixels = data[header_size + 12 * ncolors:]
    step = bpp // 8
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    rows = []
    for y in range(height):
        line = pixels[y * stride:y * stride + width * step]
        out = bytearray(b"\0")
        for x in range(0, len(line), step):
            chunk = line[x:x + step]
            v = int.from_bytes(chunk, "little" if byte_order == 0 else "big")
            out += bytes(((v & m) >> s) & 0xFF for m, s in zip(masks, shifts))
        rows.append(bytes(out))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
    open(dst, "wb").write(png)


if __name__ == "__main__":
    convert(sys.argv[1], sys.argv[2])
