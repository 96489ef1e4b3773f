#!/usr/bin/env python3
"""Draws the neutral pictures of data/uidb/pictures: plain symbols on button faces, status icons,
marks and a start-up picture, as 4-bit greyscale PNGs (colour code k is the grey 17k).

The PNGs are the database's sources; this script only makes them again after a change of the
drawing below. Run by hand:  tools/uidb/draw_pictures.py data/uidb/pictures
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SAMPLES = 4  # supersampling per axis for smooth edges


class Canvas:
    def __init__(self, width, height, level=15):
        self.width = width
        self.height = height
        self.pixels = [[float(level)] * width for _ in range(height)]

    def paint(self, inside, level):
        """Blends `level` over every pixel by the share of its samples that `inside` accepts."""
        step = 1.0 / SAMPLES
        for y in range(self.height):
            for x in range(self.width):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) * step, y + (sy + 0.5) * step):
                            hits += 1
                if hits:
                    share = hits / (SAMPLES * SAMPLES)
                    self.pixels[y][x] = self.pixels[y][x] * (1 - share) + level * share

    def gradient(self, top, bottom):
        for y in range(self.height):
            level = top + (bottom - top) * y / max(1, self.height - 1)
            self.pixels[y] = [level] * self.width

    def png(self):
        rows = b""
        for row in self.pixels:
            codes = [max(0, min(15, int(round(v)))) for v in row]
            if len(codes) % 2:
                codes.append(0)
            rows += b"\x00" + bytes(codes[i] << 4 | codes[i + 1] for i in range(0, len(codes), 2))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 4, 0, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


# ---- shapes: predicates over (x, y) -------------------------------------------------------------

def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def ring(cx, cy, outer, inner):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def disc(cx, cy, r):
    return ring(cx, cy, r, 0)


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def segment(x0, y0, x1, y1, half_width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half_width ** 2
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


# ---- symbols centred at (cx, cy) with size s ---------------------------------------------------

def arrow(cx, cy, s, angle):
    c, n = math.cos(angle), math.sin(angle)
    pts = [(-0.5, -0.12), (0.05, -0.12), (0.05, -0.42), (0.55, 0.0), (0.05, 0.42), (0.05, 0.12),
           (-0.5, 0.12)]
    return polygon([(cx + s * (px * c - py * n), cy + s * (px * n + py * c)) for px, py in pts])


def triangle(cx, cy, s, angle):
    c, n = math.cos(angle), math.sin(angle)
    pts = [(0.45, 0.0), (-0.35, -0.45), (-0.35, 0.45)]
    return polygon([(cx + s * (px * c - py * n), cy + s * (px * n + py * c)) for px, py in pts])


def check(cx, cy, s, w):
    return union(segment(cx - 0.4 * s, cy, cx - 0.1 * s, cy + 0.3 * s, w),
                 segment(cx - 0.1 * s, cy + 0.3 * s, cx + 0.45 * s, cy - 0.35 * s, w))


def cross(cx, cy, s, w):
    return union(segment(cx - 0.35 * s, cy - 0.35 * s, cx + 0.35 * s, cy + 0.35 * s, w),
                 segment(cx - 0.35 * s, cy + 0.35 * s, cx + 0.35 * s, cy - 0.35 * s, w))


def plus(cx, cy, s, w):
    return union(box(cx - 0.4 * s, cy - w, cx + 0.4 * s, cy + w),
                 box(cx - w, cy - 0.4 * s, cx + w, cy + 0.4 * s))


def gear(cx, cy, s):
    def inside(x, y):
        r = math.hypot(x - cx, y - cy)
        a = math.atan2(y - cy, x - cx)
        outer = 0.42 * s if math.cos(8 * a) > 0.2 else 0.32 * s
        return 0.13 * s <= r <= outer
    return inside


def wave(x0, x1, cy, amplitude, period, w):
    def inside(x, y):
        if not x0 <= x <= x1:
            return False
        return abs(y - (cy + amplitude * math.sin((x - x0) * 2 * math.pi / period))) <= w
    return inside


SOFT_KEY_SYMBOLS = [
    lambda cx, cy, s: arrow(cx, cy, s, -math.pi / 2),   # 0 up
    lambda cx, cy, s: arrow(cx, cy, s, math.pi / 2),    # 1 down
    lambda cx, cy, s: arrow(cx, cy, s, math.pi),        # 2 left
    lambda cx, cy, s: arrow(cx, cy, s, 0.0),            # 3 right
    lambda cx, cy, s: plus(cx, cy, s, 0.07 * s),        # 4 plus
    lambda cx, cy, s: box(cx - 0.4 * s, cy - 0.07 * s, cx + 0.4 * s, cy + 0.07 * s),  # 5 minus
    lambda cx, cy, s: check(cx, cy, s, 0.08 * s),       # 6 accept
    lambda cx, cy, s: cross(cx, cy, s, 0.08 * s),       # 7 reject
    lambda cx, cy, s: union(polygon([(cx - 0.45 * s, cy - 0.02 * s), (cx, cy - 0.45 * s),
                                     (cx + 0.45 * s, cy - 0.02 * s)]),
                            box(cx - 0.3 * s, cy - 0.05 * s, cx + 0.3 * s, cy + 0.4 * s)),  # 8 home
    lambda cx, cy, s: union(*[box(cx - 0.4 * s, cy + k * 0.25 * s - 0.06 * s, cx + 0.4 * s,
                                  cy + k * 0.25 * s + 0.06 * s) for k in (-1, 0, 1)]),  # 9 menu
    lambda cx, cy, s: union(triangle(cx - 0.2 * s, cy, 0.6 * s, math.pi),
                            box(cx - 0.05 * s, cy - 0.07 * s, cx + 0.4 * s, cy + 0.07 * s)),  # 10
    lambda cx, cy, s: union(box(cx + 0.25 * s, cy - 0.4 * s, cx + 0.38 * s, cy + 0.07 * s),
                            box(cx - 0.2 * s, cy - 0.06 * s, cx + 0.38 * s, cy + 0.07 * s),
                            triangle(cx - 0.3 * s, cy, 0.5 * s, math.pi)),  # 11 enter
    lambda cx, cy, s: union(ring(cx, cy, 0.45 * s, 0.36 * s), disc(cx, cy - 0.2 * s, 0.06 * s),
                            box(cx - 0.05 * s, cy - 0.08 * s, cx + 0.05 * s, cy + 0.25 * s)),  # 12
    lambda cx, cy, s: gear(cx, cy, s),                  # 13 settings
    lambda cx, cy, s: union(triangle(cx, cy - 0.2 * s, 0.55 * s, -math.pi / 2),
                            triangle(cx, cy + 0.15 * s, 0.55 * s, -math.pi / 2)),  # 14 up twice
    lambda cx, cy, s: union(triangle(cx, cy - 0.15 * s, 0.55 * s, math.pi / 2),
                            triangle(cx, cy + 0.2 * s, 0.55 * s, math.pi / 2)),  # 15 down twice
    lambda cx, cy, s: union(triangle(cx, cy + 0.05 * s, 0.7 * s, -math.pi / 2),
                            box(cx - 0.35 * s, cy - 0.42 * s, cx + 0.35 * s, cy - 0.32 * s)),  # 16
    lambda cx, cy, s: union(triangle(cx, cy - 0.05 * s, 0.7 * s, math.pi / 2),
                            box(cx - 0.35 * s, cy + 0.32 * s, cx + 0.35 * s, cy + 0.42 * s)),  # 17
    lambda cx, cy, s: triangle(cx, cy, 0.8 * s, 0.0),   # 18 start
    lambda cx, cy, s: union(box(cx - 0.3 * s, cy - 0.35 * s, cx - 0.1 * s, cy + 0.35 * s),
                            box(cx + 0.1 * s, cy - 0.35 * s, cx + 0.3 * s, cy + 0.35 * s)),  # 19
    lambda cx, cy, s: box(cx - 0.3 * s, cy - 0.3 * s, cx + 0.3 * s, cy + 0.3 * s),  # 20 stop
    lambda cx, cy, s: union(ring(cx, cy, 0.42 * s, 0.32 * s), disc(cx, cy, 0.14 * s)),  # 21 select
]
SOFT_KEY_NAMES = [
    "key_up", "key_down", "key_left", "key_right", "key_plus", "key_minus", "key_accept",
    "key_reject", "key_home", "key_menu", "key_back", "key_enter", "key_info", "key_settings",
    "key_up_fast", "key_down_fast", "key_first", "key_last", "key_start", "key_pause", "key_stop",
    "key_select",
]


def button_face(width, height, pressed=False):
    canvas = Canvas(width, height)
    top, bottom = (10, 12) if pressed else (14, 11)
    canvas.gradient(15, 15)
    face = rounded_rect(1, 1, width - 1, height - 1, 6)
    for y in range(height):
        level = top + (bottom - top) * y / max(1, height - 1)
        canvas.paint(lambda x, yy, y=y: y <= yy < y + 1 and face(x, yy), level)
    canvas.paint(lambda x, y: face(x, y) and not rounded_rect(2.2, 2.2, width - 2.2, height - 2.2,
                                                              5)(x, y), 4)
    return canvas


def soft_key(index):
    width = 81 if index == 19 else (80 if index in (17, 18, 20, 21) else 79)
    canvas = button_face(width, 42)
    canvas.paint(SOFT_KEY_SYMBOLS[index](width / 2, 21, 26), 2)
    return canvas


def status_icon(kind):
    canvas = Canvas(20, 20)
    if kind == "alarm":
        canvas.paint(disc(10, 10, 9.3), 2)
        canvas.paint(union(box(8.8, 4, 11.2, 12), disc(10, 15, 1.4)), 15)
    elif kind == "warning":
        canvas.paint(polygon([(10, 0.8), (19.4, 18.6), (0.6, 18.6)]), 3)
        canvas.paint(polygon([(10, 4.2), (16.6, 16.8), (3.4, 16.8)]), 13)
        canvas.paint(union(box(9.1, 7.5, 10.9, 13), disc(10, 15, 1.1)), 1)
    else:
        canvas.paint(disc(10, 10, 9.3), 5)
        canvas.paint(check(10.3, 10, 13, 1.3), 15)
    return canvas


def mark(index):
    if index in (36, 37):
        canvas = Canvas(32, 32)
        canvas.paint(rounded_rect(2, 2, 30, 30, 3), 3)
        canvas.paint(rounded_rect(4.5, 4.5, 27.5, 27.5, 1.5), 15)
        if index == 36:
            canvas.paint(check(16, 16, 24, 2.0), 1)
        return canvas
    canvas = Canvas(25, 25)
    canvas.paint(ring(12.5, 12.5, 11.8, 9.6), 3)
    if index == 38:
        canvas.paint(disc(12.5, 12.5, 6), 1)
    return canvas


def start_picture():
    canvas = Canvas(320, 240)
    canvas.gradient(15, 11)
    canvas.paint(ring(160, 104, 64, 58), 4)
    canvas.paint(ring(160, 104, 48, 44), 7)
    canvas.paint(ring(160, 104, 32, 29), 10)
    canvas.paint(wave(96, 224, 104, 18, 64, 2.2), 2)
    canvas.paint(rounded_rect(80, 196, 240, 202, 3), 6)
    canvas.paint(rounded_rect(80, 196, 150, 202, 3), 3)
    return canvas


BUTTONS = [
    ("button_plain", None, False),
    ("button_pressed", None, True),
    ("button_left", lambda cx, cy: arrow(cx, cy, 18, math.pi), False),
    ("button_right", lambda cx, cy: arrow(cx, cy, 18, 0.0), False),
    ("button_accept", lambda cx, cy: check(cx, cy, 18, 1.5), False),
    ("button_reject", lambda cx, cy: cross(cx, cy, 18, 1.5), False),
]


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "data/uidb/pictures")
    out.mkdir(parents=True, exist_ok=True)
    pictures = {}
    for i, name in enumerate(SOFT_KEY_NAMES):
        pictures[i] = (name, soft_key(i))
    for i, kind in zip((22, 23, 24), ("alarm", "warning", "check")):
        pictures[i] = ("status_" + kind, status_icon(kind))
    for i in list(range(25, 36)) + [40, 41]:
        pictures[i] = ("blank_%d" % i, Canvas(1, 1))
    for i, name in zip((36, 37, 38, 39), ("box_checked", "box_empty", "option_on", "option_off")):
        pictures[i] = (name, mark(i))
    pictures[42] = ("start_up", start_picture())
    for offset, (name, symbol, pressed) in enumerate(BUTTONS):
        canvas = button_face(79, 26, pressed)
        if symbol is not None:
            canvas.paint(symbol(39.5, 13), 2)
        pictures[43 + offset] = (name, canvas)
    for index, (name, canvas) in sorted(pictures.items()):
        (out / ("%02d_%s.png" % (index, name))).write_bytes(canvas.png())


if __name__ == "__main__":
    main()
