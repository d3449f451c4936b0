#!/usr/bin/env python3
"""Writes the PNG reader's test files into this folder. Most are hand-built (stored or fixed-Huffman
deflate blocks written bit by bit) so that each shows one property of the reader; dynamic.png is made
by zlib at level 9. Run it from anywhere: python3 make_fixtures.py"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIG = bytes([137, 80, 78, 71, 13, 10, 26, 10])


def chunk(kind, data, crc=None):
    if crc is None:
        crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def ihdr(w, h, depth=8, ctype=6):
    return chunk(b"IHDR", struct.pack(">iiBBBBB", w, h, depth, ctype, 0, 0, 0))


def stored(raw, nlen=None, header=b"\x78\x01", adler=True):
    """A zlib stream of one final stored block."""
    n = len(raw)
    if nlen is None:
        nlen = n ^ 0xFFFF
    out = header + bytes([1]) + struct.pack("<HH", n, nlen) + raw
    if adler:
        out += struct.pack(">I", zlib.adler32(raw) & 0xFFFFFFFF)
    return out


class Bits:
    """Writes a deflate bit stream: values LSB first, Huffman codes MSB first."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, count):
        for i in range(count):
            self.acc |= ((value >> i) & 1) << self.n
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = 0
                self.n = 0

    def code(self, code, length):
        for i in range(length - 1, -1, -1):
            self.put((code >> i) & 1, 1)

    def done(self):
        if self.n:
            self.out.append(self.acc)
        return bytes(self.out)


def fixed_literal(b, sym):
    if sym < 144:
        b.code(0x30 + sym, 8)
    elif sym < 256:
        b.code(0x190 + sym - 144, 9)
    elif sym < 280:
        b.code(sym - 256, 7)
    else:
        b.code(0xC0 + sym - 280, 8)


def fixed_block(literals, copy_len, copy_dist):
    """zlib header, then one final fixed block: the literals, then one copy (length 3..10 here)."""
    b = Bits()
    b.put(1, 1)
    b.put(1, 2)
    for c in literals:
        fixed_literal(b, c)
    fixed_literal(b, 257 + copy_len - 3)  # lengths 3..10 have no extra bits
    # distance codes 0..3 are distances 1..4 without extra bits; 4 and 5 are 5..8 with one extra bit
    if copy_dist <= 4:
        b.code(copy_dist - 1, 5)
    else:
        d = copy_dist - 5
        b.code(4 + (d >> 1), 5)
        b.put(d & 1, 1)
    fixed_literal(b, 256)
    return b"\x78\x01" + b.done()


def rows(filtered_rows):
    return b"".join(bytes([f]) + bytes(r) for f, r in filtered_rows)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def png(w, h, ctype, idat, extra=b""):
    return SIG + ihdr(w, h, 8, ctype) + extra + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def known(x, y, c):
    """The test image of filters.png and dynamic.png, also computed by the test."""
    return (x * 37 + y * 101 + c * 59 + x * y * 13) & 0xFF


def filtered(img, bpp, ftypes):
    """The rows of an image (lists of samples) with the filter type given for each row, the row above
    being the previous one of the list."""
    out = []
    for y, ftype in enumerate(ftypes):
        raw = img[y]
        prev = img[y - 1] if y else [0] * len(raw)
        f = []
        for i, v in enumerate(raw):
            a = raw[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                v -= a
            elif ftype == 2:
                v -= b
            elif ftype == 3:
                v -= (a + b) // 2
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                v -= a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)
            f.append(v & 0xFF)
        out.append((ftype, f))
    return out


# Adam7: the first pixel and the steps of each pass.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
# Colour type, samples per pixel, and the sample of pixel (x, y) for channel c: a palette image holds
# indexes into a palette of 7 entries with a tRNS for the first 3.
INTERLACE_KINDS = {
    "grey": (0, 1, lambda x, y, c: known(x, y, c)),
    "rgb": (2, 3, lambda x, y, c: known(x, y, c)),
    "rgba": (6, 4, lambda x, y, c: known(x, y, c)),
    "palette": (3, 1, lambda x, y, c: (x * 3 + y * 5) % 7),
}
PALETTE = chunk(b"PLTE", bytes(known(i, 7, c) for i in range(7) for c in range(3))) + chunk(b"tRNS", b"\x00\x80\xff")


def scanlines(w, h, bpp, sample, interlaced):
    """The filtered rows of an image, plain or as the Adam7 passes; each pass is filtered on its own, its
    rows cycling through filter types 0 to 4."""
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    data = b""
    for x0, y0, dx, dy in passes:
        xs, ys = range(x0, w, dx), range(y0, h, dy)
        if not xs or not ys:
            continue  # an empty pass has no rows at all
        img = [[sample(x, y, c) for x in xs for c in range(bpp)] for y in ys]
        data += rows(filtered(img, bpp, [i % 5 for i in range(len(ys))]))
    return data


def interlaced_png(w, h, kind, interlace):
    ctype, bpp, sample = INTERLACE_KINDS[kind]
    header = chunk(b"IHDR", struct.pack(">iiBBBBB", w, h, 8, ctype, 0, 0, interlace))
    extra = PALETTE if ctype == 3 else b""
    idat = zlib.compress(scanlines(w, h, bpp, sample, interlace == 1), 9)
    return SIG + header + extra + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def main():
    # Failures.
    write("signature_only.png", SIG)
    write("depth16.png", SIG + ihdr(1, 1, 16, 6) + chunk(b"IEND", b""))
    write("color_type1.png", png(1, 1, 1, stored(b"\x00\x00")))
    write("five_bytes.png", SIG[:5])
    write("btype3.png", png(1, 1, 0, b"\x78\x01" + bytes([0b111]) + b"\x00" * 8))
    write("truncated_rows.png", png(2, 2, 0, stored(b"\x00\x01\x02")))

    # Filter types 0 to 4 and 7 on a 4 × 6 RGB image.
    w, h, bpp = 4, 6, 3
    img = [[known(x, y, c) for x in range(w) for c in range(bpp)] for y in range(h)]
    write("filters.png", png(w, h, 2, stored(rows(filtered(img, bpp, [0, 1, 2, 3, 4, 7])))))

    # Colour types: grey, grey + alpha, RGB with a tRNS that has no effect.
    write("grey.png", png(2, 1, 0, stored(rows([(0, [10, 200])]))))
    write("grey_alpha.png", png(2, 1, 4, stored(rows([(0, [10, 20, 200, 255])]))))
    write("rgb_trns.png", png(1, 1, 2, stored(rows([(0, [1, 2, 3])])), chunk(b"tRNS", b"\x00\x01\x00\x02\x00\x03")))
    # Indexed: 3 palette entries, tRNS for the first only; index 5 lies beyond the palette.
    plte = chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255]))
    write("palette.png", png(4, 1, 3, stored(rows([(0, [0, 1, 2, 5])])), plte + chunk(b"tRNS", b"\x80")))
    write("palette_no_plte.png", png(3, 1, 3, stored(rows([(0, [0, 1, 2])])), chunk(b"tRNS", b"\x0a\x14")))

    # Integrity data that is never checked.
    one = rows([(0, [7, 8, 9, 10])])
    write("wrong_crc.png", SIG + chunk(b"IHDR", struct.pack(">iiBBBBB", 1, 1, 8, 6, 0, 0, 0), crc=0) +
          chunk(b"IDAT", stored(one), crc=1) + chunk(b"IEND", b"", crc=2))
    write("zlib_header_arbitrary.png", png(1, 1, 6, stored(one, header=b"\xff\xff")))
    write("no_adler.png", png(1, 1, 6, stored(one, adler=False)))
    write("bad_nlen.png", png(1, 1, 6, stored(one, nlen=0x1234)))

    # An unknown critical chunk between two IDATs, and a broken IDAT after IEND.
    z = stored(rows([(0, [1, 2, 3, 4]), (0, [5, 6, 7, 8])]))
    write("split_idat.png", SIG + ihdr(1, 2, 8, 6) + chunk(b"IDAT", z[:7]) + chunk(b"ZZZZ", b"critical?") +
          chunk(b"IDAT", z[7:]) + chunk(b"IEND", b"") + chunk(b"IDAT", b"\xff\xff\xff"))

    # Back-references: 4 literals (filter byte 0 and three samples... of a 1 × 2 grey image needing
    # 4 bytes), then a copy whose distance is the whole output so far, or one more.
    # 1 × 7 grey rows: 14 bytes = 4 literals + a 10-byte copy at distance 4 (overlapping, repeating).
    write("distance_equal.png", png(1, 7, 0, fixed_block([0, 11, 0, 22], 10, 4)))
    write("distance_beyond.png", png(1, 7, 0, fixed_block([0, 11, 0, 22], 10, 5)))

    # Dynamic Huffman codes from zlib at level 9: a 16 × 16 RGBA image, filter 0 rows.
    w = h = 16
    data = rows([(0, [known(x, y, c) if c < 3 else 255 for x in range(w) for c in range(4)]) for y in range(h)])
    write("dynamic.png", png(w, h, 6, zlib.compress(data, 9)))

    # A final stored block cut by the end of the file: the missing bytes read as zeros.
    full = png(2, 2, 0, stored(b"\x00\x05\x06\x00\x07\x08"))
    write("cut_stored.png", full[: full.index(b"IDAT") + 4 + 2 + 5 + 3])  # zlib header, block header, 3 data bytes

    # Headers whose sizes must not be trusted.
    write("huge_width.png", png(0x7FFFFFFF, 1, 6, stored(b"\x00")))
    write("huge_area.png", png(32768, 32768, 6, stored(b"\x00")))
    # An IDAT that claims 4 GiB but holds 10 bytes.
    write("huge_chunk.png", SIG + ihdr(1, 1, 8, 0) + struct.pack(">I", 0xFFFFFFF0) + b"IDAT" + stored(b"\x00\x01"))
    # A 1 × 1 grey image whose stream inflates to 200 KiB.
    write("inflate_bomb.png", png(1, 1, 0, zlib.compress(b"\x00" * 200 * 1024, 9)))

    # The same pictures plain and Adam7-interlaced; sizes where some passes are empty, and one where
    # every pass holds pixels.
    for kind in INTERLACE_KINDS:
        for w, h in [(1, 1), (3, 5), (9, 9)]:
            write("plain_%s_%dx%d.png" % (kind, w, h), interlaced_png(w, h, kind, 0))
            write("adam7_%s_%dx%d.png" % (kind, w, h), interlaced_png(w, h, kind, 1))
    # An interlace method PNG does not define, and an interlaced image whose last pass is cut short.
    write("interlace2.png", interlaced_png(3, 5, "rgb", 2))
    ctype, bpp, sample = INTERLACE_KINDS["rgb"]
    cut = scanlines(9, 9, bpp, sample, True)[:-10]
    write("adam7_truncated.png", SIG + chunk(b"IHDR", struct.pack(">iiBBBBB", 9, 9, 8, 2, 0, 0, 1)) +
          chunk(b"IDAT", zlib.compress(cut, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
