#!/usr/bin/env python3
"""Draws the component symbols into assets/vector/ (or the folder given): one JSON file per kind with
its pin offsets, and three mesh files (high, medium, low detail) per shape. Coordinates are component
units (32 drawing units each by default) around the component's position, y pointing down; every
symbol stays within -1..1 on both axes.

Pins, which placing, the bitmap conversions and the netlist placement rely on: a transistor's pin 0
is the gate at (-1, 0), pin 1 the lower channel end at (1, 1), pin 2 the upper one at (1, -1); every
other kind has its one pin at (1, 0). Transistors carry four shapes, one per source mark: 0 plain,
1 and 2 an arrow on that channel pin's lead, 3 plain again.
"""
import json, math, os, sys
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'vector')
os.makedirs(out, exist_ok=True)

class Mesh:
    def __init__(self): self.pts=[]; self.lines=[]; self.tris=[]
    def p(self, x, y):
        key=(round(x,4), round(y,4))
        if key in self.pts: return self.pts.index(key)
        self.pts.append(key); return len(self.pts)-1
    def line(self, a, b): self.lines.append((self.p(*a), self.p(*b)))
    def poly(self, pts, closed=True):
        for i in range(len(pts)-1): self.line(pts[i], pts[i+1])
        if closed: self.line(pts[-1], pts[0])
    def tri(self, a, b, c): self.tris.append((self.p(*a), self.p(*b), self.p(*c)))
    def fan(self, pts):
        for i in range(1, len(pts)-1): self.tri(pts[0], pts[i], pts[i+1])
    def write(self, path, title):
        def f(v):
            s = ('%.4f' % v).rstrip('0').rstrip('.')
            return '0' if s in ('-0', '') else s
        with open(path, 'w') as fh:
            fh.write('# %s\n' % title)
            for x, y in self.pts: fh.write('v %s 0 %s\n' % (f(x), f(y)))
            for a, b in self.lines: fh.write('l %d %d\n' % (a+1, b+1))
            for a, b, c in self.tris: fh.write('f %d %d %d\n' % (a+1, b+1, c+1))

def circle(cx, cy, r, n):
    return [(cx + r*math.cos(2*math.pi*i/n), cy + r*math.sin(2*math.pi*i/n)) for i in range(n)]

# Transistor: gate lead from pin 0 (-1, 0) to the gate plate, the channel, and the two channel leads
# ending at pin 2 (1, -1, upper) and pin 1 (1, 1, lower). p-channel adds a bubble on the gate.
def transistor(pmos, lod, source):
    m = Mesh()
    if pmos and lod < 2:
        n = 16 if lod == 0 else 8
        r = 0.14
        m.line((-1, 0), (-0.53, 0))
        m.poly(circle(-0.39, 0, r, n))
    else:
        m.line((-1, 0), (-0.25, 0))
    m.line((-0.25, -0.5), (-0.25, 0.5))        # gate plate
    m.line((0, -0.625), (0, 0.625))            # channel
    m.poly([(0, -0.5), (1, -0.5), (1, -1)], closed=False)  # upper lead to pin 2
    m.poly([(0, 0.5), (1, 0.5), (1, 1)], closed=False)     # lower lead to pin 1
    if source:
        # An arrow head on the source lead: out of the channel for n-channel, into it for p-channel.
        y = 0.5 if source == 1 else -0.5
        if pmos:
            tip, base = 0.15, 0.5
        else:
            tip, base = 0.55, 0.2
        head = [(tip, y), (base, y - 0.15), (base, y + 0.15)]
        m.poly(head)
        m.tri(*head)
    return m

def rail_lead(m, end=0.0):
    m.line((1, 0), (end, 0))

def gnd(lod, x0=0.0, lead_end=None):
    m = Mesh()
    rail_lead(m, x0 if lead_end is None else lead_end)
    bars = [(x0, 0.6), (x0 - 0.25, 0.4), (x0 - 0.5, 0.2)] if lod < 2 else [(x0, 0.6), (x0 - 0.3, 0.3)]
    for x, h in bars: m.line((x, -h), (x, h))
    return m

def vcc(lod):
    m = Mesh()
    rail_lead(m, 0.0)
    head = [(0, -0.5), (0, 0.5), (-0.6, 0)]
    m.poly(head)
    m.tri(*head)
    return m

def zigzag(m, x_from, x_to, teeth, amp):
    pts = [(x_from, 0)]
    step = (x_to - x_from) / (2 * teeth)
    for i in range(2 * teeth):
        x = x_from + step * (i + 0.5)
        pts.append((x, -amp if i % 2 == 0 else amp))
    pts.append((x_to, 0))
    m.poly(pts, closed=False)

def gnd_r(lod):
    m = Mesh()
    m.line((1, 0), (0.75, 0))
    if lod < 2: zigzag(m, 0.75, -0.25, 3, 0.2)
    else: m.poly([(0.75, -0.15), (-0.25, -0.15), (-0.25, 0.15), (0.75, 0.15)])
    for x, h in [(-0.25, 0.5), (-0.45, 0.33), (-0.65, 0.16)]: m.line((x, -h), (x, h))
    return m

def vcc_r(lod):
    m = Mesh()
    m.line((1, 0), (0.75, 0))
    if lod < 2: zigzag(m, 0.75, -0.25, 3, 0.2)
    else: m.poly([(0.75, -0.15), (-0.25, -0.15), (-0.25, 0.15), (0.75, 0.15)])
    head = [(-0.25, -0.4), (-0.25, 0.4), (-0.75, 0)]
    m.poly(head)
    m.tri(*head)
    return m

# Ports: a flag whose lead ends at the pin (1, 0).
def port(outline):
    def make(lod):
        m = Mesh()
        m.line((0.6, 0), (1, 0))
        m.poly(outline)
        return m
    return make

input_flag = port([(-1, -0.4), (0.2, -0.4), (0.6, 0), (0.2, 0.4), (-1, 0.4)])
output_flag = port([(0.6, -0.4), (0.6, 0.4), (-0.6, 0.4), (-1, 0), (-0.6, -0.4)])
io_flag = port([(-1, 0), (-0.6, -0.4), (0.2, -0.4), (0.6, 0), (0.2, 0.4), (-0.6, 0.4)])

LODS = ['high', 'medium', 'low']

def emit(kind, variants, inputs, outputs):
    shapes = []
    for vname, make in variants:
        entry = {}
        for lod, lname in enumerate(LODS):
            fname = '%s_%s.obj' % (vname, lname)
            make(lod).write(os.path.join(out, fname), '%s, %s level of detail' % (vname.replace('_', ' '), lname))
            entry[lname + '_lod'] = fname
        shapes.append(entry)
    doc = {'shapes': shapes, 'inputs': inputs, 'outputs': outputs}
    with open(os.path.join(out, kind + '.json'), 'w') as fh:
        fh.write('{\n  "shapes": [\n')
        fh.write(',\n'.join('    ' + json.dumps(e) for e in shapes))
        fh.write('\n  ],\n  "inputs": %s,\n  "outputs": %s\n}\n' % (json.dumps(inputs), json.dumps(outputs)))

for kind, pm in [('nmos', False), ('pmos', True)]:
    variants = [(kind, lambda l, pm=pm: transistor(pm, l, 0)),
                (kind + '_source1', lambda l, pm=pm: transistor(pm, l, 1)),
                (kind + '_source2', lambda l, pm=pm: transistor(pm, l, 2)),
                (kind + '_source3', lambda l, pm=pm: transistor(pm, l, 0))]
    emit(kind, variants, [[-1, 0]], [[1, 1], [1, -1]])
emit('gnd', [('gnd', gnd)], [], [[1, 0]])
emit('vcc', [('vcc', vcc)], [], [[1, 0]])
emit('gnd_r', [('gnd_r', gnd_r)], [], [[1, 0]])
emit('vcc_r', [('vcc_r', vcc_r)], [], [[1, 0]])
emit('input', [('input', input_flag)], [], [[1, 0]])
emit('output', [('output', output_flag)], [[1, 0]], [])
emit('io', [('io', io_flag)], [[1, 0]], [])
