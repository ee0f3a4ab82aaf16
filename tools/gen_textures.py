#!/usr/bin/env python3
"""Writes the HUD's small pictures under assets/Textures/ as PNG files: the time-bar slots
(full and empty) and the coin. Standard library only:

    python3 tools/gen_textures.py
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Textures")


def write_png(name, w, h, pixel):
    rows = b""
    for y in range(h):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(w))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(os.path.join(ROOT, name), "wb") as f:
        f.write(png)


def rounded(w, h, r, inside, edge, border=3):
    """A rounded rectangle filled with `inside`, outlined with `edge`."""
    def px(x, y):
        cx = min(max(x + 0.5, r), w - r)
        cy = min(max(y + 0.5, r), h - r)
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        if d > r:
            return (0, 0, 0, 0)
        return edge if d > r - border else inside
    return px


def coin(x, y):
    d = math.hypot(x - 31.5, y - 31.5)
    if d > 30:
        return (0, 0, 0, 0)
    if d > 25:
        return (200, 140, 20, 255)
    return (255, 205, 40, 255) if d > 10 or (x + y) % 9 else (255, 230, 120, 255)



if __name__ == "__main__":
    os.makedirs(ROOT, exist_ok=True)
    write_png("slot_full.png", 32, 48, rounded(32, 48, 8, (70, 220, 90, 255), (20, 90, 30, 255)))
    write_png("slot_empty.png", 32, 48, rounded(32, 48, 8, (40, 40, 48, 200), (120, 120, 130, 255)))
    write_png("coin.png", 64, 64, coin)
