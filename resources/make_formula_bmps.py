#!/usr/bin/python3
"""Draws the formula symbols of the data sheets into resources/bmps/.

    cos.bmp    phi, completes "cos" of a power factor
    grad.bmp   eta, the efficiency ("Wirkungsgrad")
    d_neu.bmp  capital delta, a change ("Wirkleistungsänderung")
    e.bmp      epsilon, the coefficient of performance ("Leistungszahl")
    n.bmp      nu, the order of a harmonic current

Plain Python, no libraries: each symbol is a few strokes (polylines), rasterised with
4 x 4 supersampling into a 16 x 16 picture, black on a transparent background, written
as a 32-bit BMP with an alpha mask, so the symbols sit on any frame colour.
Run:  /usr/bin/python3 resources/make_formula_bmps.py
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "bmps")
SIZE = 16
SUB = 4          # subsamples per pixel and axis
PEN = 1.45       # stroke width in pixels
INK = (0, 0, 0)


def arc(cx, cy, rx, ry, a0, a1, steps=28):
    """Points of an elliptic arc, angles in degrees, y downwards, counter-clockwise on screen."""
    out = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        out.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
    return out


# Each symbol: a list of polylines in pixel coordinates (0..16).
SYMBOLS = {
    # phi: an upright oval crossed by a long slanted stem
    "cos.bmp": [
        arc(8.0, 8.3, 3.6, 3.4, 0, 360, 40),
        [(8.9, 2.0), (7.1, 14.6)],
    ],
    # eta: a short left stem, the arch, and a right stem that descends below the line
    "grad.bmp": [
        [(4.0, 5.2), (4.6, 5.0), (4.9, 6.0), (4.3, 11.6)],
        [(4.75, 7.6)] + arc(8.2, 7.8, 3.1, 2.6, 170, 10, 16)[1:] + [(11.3, 8.2), (10.5, 15.0)],
    ],
    # capital delta: an upright triangle
    "d_neu.bmp": [
        [(8.0, 2.6), (13.2, 12.5), (2.8, 12.5), (8.0, 2.6)],
    ],
    # epsilon: two open bows stacked, opening to the right
    "e.bmp": [
        arc(8.6, 6.5, 3.1, 2.2, 40, 270, 18),
        arc(8.6, 10.4, 3.3, 2.3, 90, 320, 18),
    ],
    # nu: a stroke down from the left to the baseline point, then up bending to the right
    "n.bmp": [
        [(3.8, 5.4), (4.6, 5.2), (5.4, 6.0), (7.6, 11.8)],
        [(7.6, 11.8), (9.6, 9.6), (11.2, 7.4), (11.7, 5.8), (11.4, 5.0)],
    ],
}


def seg_dist2(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / l2))
    qx, qy = ax + t * dx - px, ay + t * dy - py
    return qx * qx + qy * qy


def coverage(polylines):
    """Alpha 0..255 per pixel, row by row from the top."""
    segs = [(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]) for p in polylines for i in range(len(p) - 1)]
    r2 = (PEN / 2) ** 2
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            hit = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    px = x + (sx + 0.5) / SUB
                    py = y + (sy + 0.5) / SUB
                    if any(seg_dist2(px, py, *s) <= r2 for s in segs):
                        hit += 1
            row.append(round(255 * hit / (SUB * SUB)))
        rows.append(row)
    return rows


def write_bmp32(path, alpha_rows):
    """32-bit BMP with a BITMAPV4HEADER and an alpha mask, rows stored bottom-up."""
    w = h = SIZE
    pixels = bytearray()
    for row in reversed(alpha_rows):
        for a in row:
            # premultiplied-free straight alpha: the ink colour at every pixel
            pixels += bytes((INK[2], INK[1], INK[0], a))
    header_size = 108
    offset = 14 + header_size
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    masks = struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    info = struct.pack("<IiiHHIIiiII", header_size, w, h, 1, 32, 3, len(pixels), 2835, 2835, 0, 0)
    info += masks + struct.pack("<I", 0x73524742) + bytes(36) + bytes(12)  # sRGB, no end points, no gamma
    assert len(info) == header_size
    with open(path, "wb") as f:
        f.write(file_header + info + pixels)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, polylines in SYMBOLS.items():
        write_bmp32(os.path.join(OUT, name), coverage(polylines))


if __name__ == "__main__":
    main()
