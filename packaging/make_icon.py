#!/usr/bin/env python3
"""Draws the game's 256x256 icon, packaging/pianopath.png: a row of piano keys on a bright,
rounded tile, with a cartoon hand pressing a lit key. Plain Python (zlib for the PNG), so the
icon can be made again anywhere:  python3 packaging/make_icon.py [OUT.png]"""

import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 256
SAMPLES = 3  # per axis, for smooth edges


def rounded_box(x, y, x0, y0, x1, y1, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


def capsule(x, y, ax, ay, bx, by, r):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t) - r


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


WHITE_KEYS = 5
KEY_TOP, KEY_BOTTOM = 128, 226
KEYS_LEFT, KEYS_RIGHT = 30, 226
KEY_W = (KEYS_RIGHT - KEYS_LEFT) / WHITE_KEYS
LIT = 3  # the pressed key
HAND_SKIN = (255, 214, 170)
OUTLINE = (70, 48, 96)


def colour_at(x, y):
    """RGBA of the icon at a point (pixels, y down), or None outside the tile."""
    tile = rounded_box(x, y, 8, 8, 248, 248, 52)
    if tile > 0:
        return None
    # Tile: a soft sky-to-pink gradient.
    t = y / SIZE
    c = mix((120, 200, 255), (255, 150, 200), t)
    # Keys, under a soft shadow.
    shadow = rounded_box(x, y, KEYS_LEFT - 2, KEY_TOP + 6, KEYS_RIGHT + 2, KEY_BOTTOM + 8, 14)
    if shadow < 0:
        c = mix(c, (90, 70, 140), 0.35)
    for k in range(WHITE_KEYS):
        x0 = KEYS_LEFT + k * KEY_W + 2
        x1 = x0 + KEY_W - 4
        pressed = k == LIT
        top = KEY_TOP + (5 if pressed else 0)
        d = rounded_box(x, y, x0, top, x1, KEY_BOTTOM, 9)
        if d < 0:
            base = (255, 226, 92) if pressed else (255, 255, 255)
            shade = (255, 190, 60) if pressed else (226, 232, 245)
            c = mix(base, shade, max(0.0, (y - top) / (KEY_BOTTOM - top)) ** 2)
            if d > -2.5:
                c = OUTLINE
    for k in (1, 2, 4):
        cx = KEYS_LEFT + k * KEY_W
        d = rounded_box(x, y, cx - 11, KEY_TOP - 2, cx + 11, KEY_TOP + 58, 6)
        if d < 0:
            c = mix((70, 60, 110), (30, 26, 52), (y - KEY_TOP) / 60)
    # The hand: a palm above the lit key, the index finger down on it, the others curled.
    key_cx = KEYS_LEFT + (LIT + 0.5) * KEY_W
    parts = [
        capsule(x, y, key_cx + 26, 70, key_cx + 30, 96, 24),          # palm
        capsule(x, y, key_cx + 2, 92, key_cx - 2, 150, 11),           # index, pressing
        capsule(x, y, key_cx + 26, 102, key_cx + 26, 126, 10.5),      # middle, curled
        capsule(x, y, key_cx + 48, 98, key_cx + 50, 118, 9.5),        # ring, curled
        capsule(x, y, key_cx + 6, 66, key_cx - 18, 74, 9.5),          # thumb
    ]
    d = min(parts)
    if d < 0:
        c = HAND_SKIN if d < -3 else OUTLINE
        # a touch of shading on the lower side of the palm
        if d < -3 and parts[0] < -3 and y > 88:
            c = mix(c, (240, 180, 140), 0.5)
    # A sparkle where the key is struck.
    for sx, sy, r in ((key_cx - 40, 108, 10), (key_cx - 64, 84, 7), (key_cx - 4, 36, 6)):
        if abs(x - sx) + abs(y - sy) * 0.35 < r or abs(y - sy) + abs(x - sx) * 0.35 < r:
            c = (255, 255, 255)
    # A highlight along the tile's top.
    if y < 20 and tile < -2:
        c = mix(c, (255, 255, 255), 0.25 * (1 - y / 20))
    return c


def render():
    rows = []
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    if c is not None:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 1
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if acc[3]:
                row += bytes(int(round(acc[i] / acc[3])) for i in range(3))
            else:
                row += b"\0\0\0"
            row.append(int(round(alpha * 255)))
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    raw = b"".join(b"\0" + r for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(png)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else str(Path(__file__).with_name("pianopath.png"))
    write_png(out, render())
