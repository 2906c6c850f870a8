#!/usr/bin/env python3
"""Writes a tiny TrueType font (a square 'A' and a composite 'B' made of it)
as a seed for the font fuzzer: small enough for fast runs, with every table
the loader reads."""
import struct, sys

def glyph_square():
    g = struct.pack(">hhhhh", 1, 100, 0, 500, 700)
    g += struct.pack(">H", 3) + struct.pack(">H", 0)
    g += bytes([0x01] * 4)
    g += struct.pack(">hhhh", 100, 400, 0, -400)
    g += struct.pack(">hhhh", 0, 0, 700, 0)
    return g

def glyph_composite():
    g = struct.pack(">hhhhh", -1, 150, 0, 550, 700)
    g += struct.pack(">HHhh", 0x0003, 1, 50, 0)
    return g

def pad(b):
    return b + b"\0" * (len(b) % 2)

glyphs = [b"", pad(glyph_square()), pad(glyph_composite())]
glyf, loca, off = b"", [], 0
for g in glyphs:
    loca.append(off // 2)
    glyf += g
    off += len(g)
loca.append(off // 2)
tables = {
    b"head": struct.pack(">IIIIHHQQhhhhHHhhh", 0x00010000, 0, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                         0, 0, 600, 800, 0, 8, 2, 0, 0),
    b"hhea": struct.pack(">IhhhHhhhhhh4hhH", 0x00010000, 800, -200, 0, 600, 0, 0, 600, 1, 0, 0,
                         0, 0, 0, 0, 0, 3),
    b"maxp": struct.pack(">IH", 0x00005000, 3),
    b"hmtx": struct.pack(">HhHhHh", 600, 0, 600, 100, 600, 150),
    b"loca": struct.pack(">" + "H" * len(loca), *loca),
    b"glyf": glyf,
    b"cmap": struct.pack(">HHHHI", 0, 1, 3, 1, 12) +
             struct.pack(">HHHHHHHHHHHHhhHH", 4, 32, 0, 4, 4, 1, 0, 66, 0xFFFF, 0, 65, 0xFFFF,
                         -64, 1, 0, 0),
}
tags = sorted(tables)
out = struct.pack(">IHHHH", 0x00010000, len(tags), 64, 2, len(tags) * 16 - 64)
offset = 12 + 16 * len(tags)
body = b""
for t in tags:
    data = tables[t]
    out += t + struct.pack(">III", 0, offset + len(body), len(data))
    body += data + b"\0" * ((4 - len(data) % 4) % 4)
sys.stdout.buffer.write(out + body)
