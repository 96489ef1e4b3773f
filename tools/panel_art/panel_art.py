#!/usr/bin/env python3
"""Draws the front panel's neutral pictures (housing, two plain probes, key faces, icon) as PNG
files and a Qt resource list naming them. Python's standard library only; the output is the same
on every run.

Usage: panel_art.py OUTPUT_FOLDER
"""
import os
import struct
import sys
import zlib


def png(width, height, pixel):
    """PNG bytes (8-bit RGB) of pixel(x, y) -> (r, g, b)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def inside(x, y, left, top, right, bottom, radius=0):
    """True when (x, y) lies in the rectangle with rounded corners."""
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def housing(x, y):
    # A grey case with a darker bezel around the display window (display at 134..453, 152..391
    # of the picture, which sits at (20, 20) of the window) and a key strip below it.
    if not inside(x, y, 4, 4, 581, 581, 40):
        return (240, 240, 240)
    if inside(x, y, 126, 144, 461, 399, 6):
        return (40, 44, 48)
    if inside(x, y, 130, 410, 460, 464, 8):
        return (96, 104, 112)
    shade = 150 + (y * 40) // 586
    return (shade, shade + 4, shade + 10)


def probes(x, y):
    # Two plain upright probes on a light background.
    for left in (190, 360):
        if inside(x, y, left, 20, left + 36, 150, 8):
            return (70, 80, 96)
        if inside(x, y, left + 8, 150, left + 28, 220, 4):
            return (150, 160, 170)
    return (230, 234, 238)


def key_face(tone, pressed):
    def pixel(x, y):
        edge = x in (0, 68) or y in (0, 38)
        if edge:
            return (30, 30, 30)
        base = tone - 30 if pressed else tone
        shade = base - (y * 20) // 39 if not pressed else base + (y * 10) // 39
        return (shade, shade, min(255, shade + 12))
    return pixel


def icon(x, y):
    if inside(x, y, 2, 2, 29, 29, 5):
        if inside(x, y, 8, 7, 23, 18, 1):
            return (220, 230, 240)
        return (60, 70, 90)
    return (255, 255, 255)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    pictures = {
        "housing.png": png(586, 586, housing),
        "probes.png": png(587, 237, probes),
        "icon.png": png(32, 32, icon),
    }
    for key in range(1, 5):
        pictures["key%d.png" % key] = png(69, 39, key_face(200, False))
        pictures["key%dU.png" % key] = png(69, 39, key_face(200, True))
        pictures["key%dD.png" % key] = png(69, 39, key_face(150, False))
    for name, data in sorted(pictures.items()):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    entries = "".join("    <file>%s</file>\n" % name for name in sorted(pictures))
    with open(os.path.join(folder, "panel_art.qrc"), "w") as out:
        out.write('<RCC>\n  <qresource prefix="/panel">\n%s  </qresource>\n</RCC>\n' % entries)


if __name__ == "__main__":
    main()
