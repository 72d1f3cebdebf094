#!/usr/bin/env python3
"""Draws the game's application icon: a flat-shaded dragon over the island, as the game draws its
low-poly models. Writes OUT/scalable/ID.svg and OUT/NxN/ID.png for each size given.

    make-icons.py OUT ID SIZE...

The pictures are made from one list of shapes (in a 256-unit square), drawn as SVG polygons and
rasterised here with 4x4 samples per pixel; standard library only (zlib for the PNG)."""

import os
import struct
import sys
import zlib
from math import cos, pi, sin

SAMPLES = 4


def ellipse(cx, cy, rx, ry, start=0.0, end=2 * pi, steps=48):
    return [(cx + rx * cos(start + (end - start) * i / steps), cy + ry * sin(start + (end - start) * i / steps))
            for i in range(steps + 1)]


def rounded_square(x0, y0, x1, y1, r):
    points = []
    for cx, cy, a in ((x1 - r, y0 + r, -pi / 2), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, pi / 2), (x0 + r, y0 + r, pi)):
        points += ellipse(cx, cy, r, r, a, a + pi / 2, 12)
    return points


FRAME = rounded_square(8, 8, 248, 248, 44)
SKY_TOP, SKY_BOTTOM = (0x3A, 0x7B, 0xD5), (0xA8, 0xD8, 0xF0)
# Drawn in order over the sky, each clipped to the frame: (colour, polygon).
SHAPES = [
    ("#FFD866", ellipse(212, 46, 17, 17)),                                  # the sun
    ("#2A6F97", [(0, 182), (256, 182), (256, 256), (0, 256)]),              # the sea
    ("#5AA04A", ellipse(128, 200, 96, 40, pi, 2 * pi) + [(224, 204), (32, 204)]),  # the island
    ("#7C8C6A", [(92, 178), (134, 128), (176, 178)]),                        # its peak
    ("#EEF2F2", [(122, 135), (134, 128), (146, 135), (134, 140)]),           # snow on the peak
    ("#9A3220", [(112, 104), (86, 40), (150, 96)]),                          # the far wing
    ("#C8452C", [(34, 128), (78, 114), (120, 102), (158, 92), (174, 72), (196, 76), (204, 86),
                 (184, 92), (168, 106), (124, 120), (82, 128)]),             # body, neck and head
    ("#E0683A", [(124, 106), (150, 24), (176, 58), (152, 102)]),             # the near wing
    ("#FFF4D6", ellipse(184, 80, 3.5, 3.5, steps=16)),                       # the eye
]


def svg(app_id):
    def poly(colour, points, extra=""):
        return '  <polygon fill="%s"%s points="%s"/>\n' % (
            colour, extra, " ".join("%.2f,%.2f" % p for p in points))
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n',
           '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n',
           '  <title>%s</title>\n' % app_id,
           '  <defs>\n    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">\n',
           '      <stop offset="0" stop-color="#%02X%02X%02X"/>\n' % SKY_TOP,
           '      <stop offset="1" stop-color="#%02X%02X%02X"/>\n' % SKY_BOTTOM,
           '    </linearGradient>\n',
           '    <clipPath id="frame">\n  ' + poly("#000", FRAME), '    </clipPath>\n  </defs>\n',
           poly("url(#sky)", FRAME), '  <g clip-path="url(#frame)">\n']
    out += ["  " + poly(colour, points) for colour, points in SHAPES]
    out.append('  </g>\n</svg>\n')
    return "".join(out)


def coverage(points, size):
    """Fraction of each pixel inside the polygon (even-odd), size*size floats, row by row."""
    scale = size / 256.0
    pts = [(x * scale, y * scale) for x, y in points]
    edges = [(pts[i], pts[(i + 1) % len(pts)]) for i in range(len(pts))]
    cover = [0.0] * (size * size)
    weight = 1.0 / (SAMPLES * SAMPLES)
    for sub in range(size * SAMPLES):
        y = (sub + 0.5) / SAMPLES
        xs = sorted(x0 + (y - y0) * (x1 - x0) / (y1 - y0)
                    for (x0, y0), (x1, y1) in edges if (y0 <= y < y1) or (y1 <= y < y0))
        row = (sub // SAMPLES) * size
        for a, b in zip(xs[0::2], xs[1::2]):
            # Horizontal samples at (i + 0.5) / SAMPLES inside [a, b).
            first = max(0, int(a * SAMPLES - 0.5 + 0.999999))
            last = min(size * SAMPLES - 1, int(b * SAMPLES - 0.5 - 1e-9))
            for s in range(first, last + 1):
                cover[row + s // SAMPLES] += weight
    return cover


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def raster(size):
    frame = coverage(FRAME, size)
    pixels = []
    for y in range(size):
        t = (y + 0.5) / size
        sky = tuple(a + (b - a) * t for a, b in zip(SKY_TOP, SKY_BOTTOM))
        pixels += [list(sky) for _ in range(size)]
    for colour, points in SHAPES:
        c = rgb(colour)
        for i, k in enumerate(coverage(points, size)):
            if k > 0:
                k = min(k, 1.0)
                p = pixels[i]
                for j in range(3):
                    p[j] += (c[j] - p[j]) * k
    rows = []
    for y in range(size):
        row = bytearray(b"\0")  # filter: none
        for x in range(size):
            p = pixels[y * size + x]
            row += bytes((round(p[0]), round(p[1]), round(p[2]), round(255 * min(frame[y * size + x], 1.0))))
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out, app_id, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
    os.makedirs(os.path.join(out, "scalable"), exist_ok=True)
    with open(os.path.join(out, "scalable", app_id + ".svg"), "w") as f:
        f.write(svg(app_id))
    for size in sizes:
        folder = os.path.join(out, "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, app_id + ".png"), "wb") as f:
            f.write(raster(size))


if __name__ == "__main__":
    main()
