#!/usr/bin/env python3
"""Draws the app icons from the game's own art: the title badge of the home
screen (rendered by `pinfall shot`) on the sky colour, square.
    web/make_icons.py build/pinfall
Writes web/icons/icon-192.png, icon-512.png and icon-maskable-512.png."""
import os, struct, subprocess, sys, tempfile, zlib

def read_png(path):
    data = open(path, "rb").read()
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype == 6, "expects 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * 4, [], bytearray(w * 4)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, rows

def write_png(path, size, px):
    raw = b"".join(b"\0" + bytes(px[y * size * 4:(y + 1) * size * 4]) for y in range(size))
    chunk = lambda k, b: struct.pack(">I", len(b)) + k + b + struct.pack(">I", zlib.crc32(k + b) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

def icon(rows, box, size, fill):
    x0, y0, x1, y1 = box
    px = bytearray(bytes(fill) * size * size)
    scale = (x1 - x0) / (size * fill_width)
    bh = int((y1 - y0) / scale)
    top = (size - bh) // 2
    left = (size - int(size * fill_width)) // 2
    for y in range(bh):
        sy = y0 + int(y * scale)
        for x in range(int(size * fill_width)):
            sx = x0 + int(x * scale)
            o = ((top + y) * size + left + x) * 4
            px[o:o + 4] = rows[sy][sx * 4:sx * 4 + 4]
    return px

exe = sys.argv[1] if len(sys.argv) > 1 else "build/pinfall"
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
os.makedirs(out, exist_ok=True)
with tempfile.TemporaryDirectory() as tmp:
    shot = os.path.join(tmp, "home.png")
    subprocess.run([exe, "shot", "--scene", "MainHome", "--width", "720", "--height", "1280", "--out", shot, "--quiet"],
                   check=True)
    w, h, rows = read_png(shot)
badge = (int(w * 0.10), int(h * 0.105), int(w * 0.90), int(h * 0.30))
sky = rows[(badge[1] + badge[3]) // 2][badge[0] * 4:badge[0] * 4 + 4]  # the sky beside the badge
badge = (int(w * 0.10), int(h * 0.105), int(w * 0.90), int(h * 0.30))
for name, size, fill_width in (("icon-192.png", 192, 0.92), ("icon-512.png", 512, 0.92),
                               ("icon-maskable-512.png", 512, 0.70)):
    write_png(os.path.join(out, name), size, icon(rows, badge, size, sky))
