#!/usr/bin/env python3
"""Draws the gate symbols of the icon library into assets/icon_library/ (or the folder given): one
64 x 64 RGBA PNG per gate, white outlines on a transparent background, and library.json, the index
that gives each icon its id (0 Not, 1 Buffer, 2 Nand, 3 And, 4 Nor, 5 Or, 6 Xnor, 7 Xor).
Only the standard library is used: the PNG writer is a few lines over zlib.
"""
import json, math, os, struct, sys, zlib

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'icon_library')
os.makedirs(out, exist_ok=True)
SIZE = 64

def write_png(path, rgba):
    raw = b''.join(b'\x00' + bytes(rgba[y * SIZE * 4:(y + 1) * SIZE * 4]) for y in range(SIZE))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)

# Shapes as predicates over the unit square (x to the right, y down, 0..1); the body sits between
# x = 0.22 and 0.78, leads reach the edges at mid height (inputs at 1/3 and 2/3 for two-input gates).
def triangle(x, y):
    return x >= 0.25 and abs(y - 0.5) <= 0.32 * (0.72 - x) / 0.47

def and_body(x, y):
    if x < 0.25 or abs(y - 0.5) > 0.3: return False
    return x <= 0.5 or (x - 0.5) ** 2 + (y - 0.5) ** 2 <= 0.3 ** 2

def back_curve(y, shift=0.0):
    return 0.22 + shift + 0.08 * (1 - ((y - 0.5) / 0.3) ** 2)

def or_body(x, y):
    if abs(y - 0.5) > 0.3 or x < back_curve(y): return False
    t = (y - 0.5) / 0.3
    return x <= 0.22 + 0.56 * (1 - t * t) ** 0.5

def bubble(x, y, cx):
    return (x - cx) ** 2 + (y - 0.5) ** 2 <= 0.06 ** 2

def shape(kind):
    body = {'buffer': triangle, 'not': triangle, 'and': and_body, 'nand': and_body,
            'or': or_body, 'nor': or_body, 'xor': or_body, 'xnor': or_body}[kind]
    tip = {'buffer': 0.72, 'not': 0.72, 'and': 0.8, 'nand': 0.8}.get(kind, 0.78)
    inverted = kind in ('not', 'nand', 'nor', 'xnor')
    def inside(x, y):
        return body(x, y) or (inverted and bubble(x, y, tip + 0.06))
    return inside, tip + (0.12 if inverted else 0.0), kind in ('xor', 'xnor'), kind in ('buffer', 'not')

def draw(kind):
    inside, right, extra_curve, single = shape(kind)
    w = 1.6 / SIZE  # stroke half-width
    offsets = [(w * math.cos(a * math.pi / 8), w * math.sin(a * math.pi / 8)) for a in range(16)]
    def stroke(x, y):
        here = inside(x, y)
        if any(inside(x + dx, y + dy) != here for dx, dy in offsets): return True
        # Leads: outputs and inputs, and the xor's second back curve.
        if abs(y - 0.5) <= w and (x >= right or (single and x <= 0.25)): return True
        if not single:
            for yy in (1 / 3, 2 / 3):
                if abs(y - yy) <= w and x <= (back_curve(yy) if kind in ('or', 'nor', 'xor', 'xnor') else 0.25): return True
        if extra_curve and abs(y - 0.5) <= 0.3 and abs(x - back_curve(y, -0.07)) <= w: return True
        return False
    rgba = bytearray(SIZE * SIZE * 4)
    n = 4
    for py in range(SIZE):
        for px in range(SIZE):
            hits = sum(stroke((px + (i + 0.5) / n) / SIZE, (py + (j + 0.5) / n) / SIZE) for i in range(n) for j in range(n))
            o = (py * SIZE + px) * 4
            rgba[o:o + 4] = bytes((255, 255, 255, round(255 * hits / (n * n))))
    return rgba

names = ['not', 'buffer', 'nand', 'and', 'nor', 'or', 'xnor', 'xor']
library = []
for i, name in enumerate(names):
    write_png(os.path.join(out, name + '.png'), draw(name))
    library.append({'id': i, 'fname': name + '.png'})
with open(os.path.join(out, 'library.json'), 'w') as f:
    f.write(json.dumps({'library': library}, indent=2) + '\n')
