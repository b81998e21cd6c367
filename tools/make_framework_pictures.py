#!/usr/bin/env python3
"""Draws the product framework's pictures: resources/about.png (the 64 x 64 logo of the About
panel and the dialogs' window icon) and resources/libQvFramework/background.png (the light
backdrop of the framework's dialogs). Run from the top of the tree; the output is committed."""
import math
import struct
import zlib


def write_png(path, width, height, rows, alpha):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    colour_type = 6 if alpha else 2
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def logo():
    # Three translucent discs in the additive primaries, overlapping like a colour diagram.
    size = 64
    centres = [(32, 24, (230, 40, 40)), (23, 40, (40, 190, 60)), (41, 40, (40, 80, 230))]
    radius = 17.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = 0.0
            cover = 0.0
            for cx, cy, (cr, cg, cb) in centres:
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                a = max(0.0, min(1.0, radius - d + 0.5))
                r += a * cr
                g += a * cg
                b += a * cb
                cover = max(cover, a)
            row += [min(255, int(r)), min(255, int(g)), min(255, int(b)), int(cover * 255)]
        rows.append(row)
    write_png("resources/about.png", size, size, rows, True)


def background():
    width, height = 400, 300
    rows = []
    for y in range(height):
        level = int(236 - 16 * y / (height - 1))
        rows.append([level, level, level + 2] * width)
    write_png("resources/libQvFramework/background.png", width, height, rows, False)


if __name__ == "__main__":
    logo()
    background()
