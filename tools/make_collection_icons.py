#!/usr/bin/env python3
"""Draws the pipette cursor (20x20 and a 40x40 variant for device-pixel ratio 2) and the
fixed-measuring-point marker of the image tab as PNG files. Pure Python, no image library.
Usage: tools/make_collection_icons.py <app/collection folder>"""
import os, struct, sys, zlib, math


def png(path, w, h, pixel):
    rows = b''.join(b'\x00' + b''.join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(kind, data):
        c = kind + data
        return struct.pack('>I', len(data)) + c + struct.pack('>I', zlib.crc32(c) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(rows, 9)))
        f.write(chunk(b'IEND', b''))


def dist_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def pipette(size):
    s = size / 40.0
    # Tip at (3.5, 36.5) of 40, body up to the upper right.
    tip = (3.5 * s, 36.5 * s)
    end = (30.0 * s, 10.0 * s)
    bulb = (33.0 * s, 7.0 * s)
    def pixel(x, y):
        cx, cy = x + 0.5, y + 0.5
        d = dist_to_segment(cx, cy, tip[0], tip[1], end[0], end[1])
        b = math.hypot(cx - bulb[0], cy - bulb[1])
        if b < 6.0 * s or d < 2.2 * s:
            return (0, 0, 0, 255)
        if b < 7.5 * s or d < 3.6 * s:
            return (255, 255, 255, 255)
        return (0, 0, 0, 0)
    return pixel


def marker(size):
    c = size / 2.0
    def pixel(x, y):
        cx, cy = x + 0.5 - c, y + 0.5 - c
        r = math.hypot(cx, cy)
        if abs(r - c * 0.6) < 1.0 or (r < c * 0.95 and (abs(cx) < 0.75 or abs(cy) < 0.75)):
            return (255, 255, 0, 255)
        if abs(r - c * 0.6) < 2.0 or (r < c and (abs(cx) < 1.75 or abs(cy) < 1.75)):
            return (0, 0, 0, 255)
        return (0, 0, 0, 0)
    return pixel


def main():
    base = sys.argv[1]
    png(os.path.join(base, 'Cursors', 'CursorPipette.png'), 20, 20, pipette(20))
    png(os.path.join(base, 'Cursors', 'CursorPipette@2x.png'), 40, 40, pipette(40))
    png(os.path.join(base, 'Icons', 'FixedDensi.png'), 16, 16, marker(16))


if __name__ == '__main__':
    main()
