#!/usr/bin/env python3
"""Draws the icons of the maker's other games for the more-apps page (content/promo/).

Each icon is a 128x128 PNG: a rounded tile in the game's colour with a light emblem (wings,
a wave or a flame). Run it and commit the output; the game reads the PNGs as they are.
"""
import math
import os
import struct
import sys
import zlib

SIZE = 128


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def inside_rounded(x, y, r=24):
    cx = min(max(x, r), SIZE - 1 - r)
    cy = min(max(y, r), SIZE - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def wings(x, y):
    u, v = (x - 64) / 40.0, (y - 64) / 40.0
    body = u * u / 0.02 + v * v / 0.5 <= 1
    wing = abs(u) <= 1.2 and -0.1 - 0.6 * (1 - abs(u)) <= v <= 0.25 - 0.35 * abs(u) * abs(u)
    return body or wing


def wave(x, y):
    crest = 70 + 14 * math.sin(x / 12.0)
    return crest <= y <= crest + 16 or (abs(x - 64) < 10 and 34 <= y <= 60)


def flame(x, y):
    u, v = (x - 64) / 30.0, (y - 40) / 60.0
    return 0 <= v <= 1 and abs(u) <= math.sin(math.pi * v) * (1.1 - 0.5 * v)


GAMES = [("E8863A", wings), ("3AA6E8", wave), ("D94C6A", flame)]


def main(out):
    os.makedirs(out, exist_ok=True)
    for index, (colour, emblem) in enumerate(GAMES):
        base = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
        rows = []
        for y in range(SIZE):
            row = []
            for x in range(SIZE):
                if not inside_rounded(x, y):
                    row += [0, 0, 0, 0]
                elif emblem(x, y):
                    row += [250, 246, 235, 255]
                else:
                    shade = 1.0 - 0.35 * y / SIZE
                    row += [int(c * shade) for c in base] + [255]
            rows.append(row)
        png(os.path.join(out, "MoreAppIcon_%d.png" % index), rows)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../content/promo"))
