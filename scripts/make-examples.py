#!/usr/bin/env python3
"""Writes the sample pictures in examples/: two bitmaps, a JPEG, an EMF and a placeable WMF.

Every file is drawn here from scratch (plain Python; the JPEG is encoded by netpbm's pnmtojpeg,
which uses libjpeg). The files are committed; run this again only to change them.
"""
import math
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "examples")


def write_bmp24(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b); rows are stored bottom-up, padded to 4 bytes."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + data)


def write_bmp8(path, width, height, palette, index):
    """An 8-bit palette bitmap; index(x, y) picks the palette entry."""
    stride = (width + 3) & ~3
    data = b"".join(
        bytes(index(x, y) for x in range(width)) + b"\0" * (stride - width) for y in reversed(range(height)))
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(data), 3780, 3780, len(palette), 0)
    offset = 14 + len(info) + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(header + info + pal + data)


def write_jpeg(path, width, height, pixel, quality=90):
    ppm = b"P6 %d %d 255\n" % (width, height) + b"".join(
        bytes(pixel(x, y)) for y in range(height) for x in range(width))
    jpeg = subprocess.run(["pnmtojpeg", "--quality=%d" % quality], input=ppm, check=True,
                          stdout=subprocess.PIPE).stdout
    with open(path, "wb") as f:
        f.write(jpeg)


# --- EMF ---------------------------------------------------------------------------------------

def rgb(r, g, b):
    return r | (g << 8) | (b << 16)


def emf_record(kind, payload):
    return struct.pack("<II", kind, 8 + len(payload)) + payload


def write_emf(path, width, height, records):
    """An enhanced metafile of width x height pixels at 96 dpi on a 1920 x 1080 reference screen."""
    assert all(len(r) % 4 == 0 for r in records), "EMF records are whole 32-bit words"
    body = b"".join(records)
    eof = emf_record(14, struct.pack("<III", 0, 16, 20))
    description = "Seitenwerk\0example\0\0\0\0".encode("utf-16-le")
    header_size = 108
    frame = (0, 0, width * 2540 // 96, height * 2540 // 96)
    total = header_size + len(description) + len(body) + len(eof)
    count = 2 + sum(1 for _ in iter_records(body))
    header = struct.pack(
        "<II4i4iIIIIHHIIIiiiiIIIII",
        1, header_size + len(description),
        0, 0, width - 1, height - 1,
        *frame,
        0x464D4520, 0x10000, total, count, 5, 0,
        len(description) // 2, header_size, 0,
        1920, 1080, 508, 286,
        0, 0, 0,
        508000, 286000)
    assert len(header) == header_size
    with open(path, "wb") as f:
        f.write(header + description + body + eof)


def iter_records(body):
    pos = 0
    while pos < len(body):
        size = struct.unpack_from("<I", body, pos + 4)[0]
        yield body[pos:pos + size]
        pos += size


def emf_pen(index, width, color):
    return emf_record(38, struct.pack("<IIiiI", index, 0, width, 0, color))


def emf_brush(index, color):
    return emf_record(39, struct.pack("<IIII", index, 0, color, 0))


def emf_select(index):
    return emf_record(37, struct.pack("<I", index))


def emf_box(kind, left, top, right, bottom):
    return emf_record(kind, struct.pack("<4i", left, top, right, bottom))


def emf_polygon16(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    payload = struct.pack("<4iI", min(xs), min(ys), max(xs), max(ys), len(points))
    payload += b"".join(struct.pack("<hh", x, y) for x, y in points)
    return emf_record(86, payload)



# --- WMF ---------------------------------------------------------------------------------------

def wmf_record(function, *words):
    return struct.pack("<IH", 3 + len(words), function) + struct.pack(
        "<%dH" % len(words), *(w & 0xFFFF for w in words))


def write_wmf(path, width, height, records):
    """A placeable metafile of width x height pixels (96 units per inch)."""
    body = b"".join(records) + wmf_record(0x0000)
    words = [0xCDD7, 0x9AC6, 0, 0, 0, width, height, 96, 0, 0]
    checksum = 0
    for w in words:
        checksum ^= w
    placeable = struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, 0, 0, width, height, 96, 0, checksum)
    max_record = 0
    pos = 0
    while pos < len(body):
        size = struct.unpack_from("<I", body, pos)[0]
        max_record = max(max_record, size)
        pos += size * 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, 9 + len(body) // 2, 3, max_record, 0)
    with open(path, "wb") as f:
        f.write(placeable + header + body)


def split_color(color):
    return color & 0xFFFF, color >> 16


def wmf_brush(color):
    lo, hi = split_color(color)
    return wmf_record(0x02FC, 0, lo, hi, 0)


def wmf_pen(width, color):
    lo, hi = split_color(color)
    return wmf_record(0x02FA, 0, width, 0, lo, hi)


def wmf_polygon(points):
    flat = [c for p in points for c in p]
    return wmf_record(0x0324, len(points), *flat)


def main():
    os.makedirs(OUT, exist_ok=True)

    def sunset(x, y):
        t = y / 199
        r, g, b = int(250 - 60 * t), int(200 - 150 * t), int(90 + 120 * t)
        if (x - 160) ** 2 + (y - 120) ** 2 < 40 ** 2:
            r, g, b = 255, 230, 120
        if y > 150 + 8 * math.sin(x / 20):
            r, g, b = 30, 60 + (x * 40) // 319, 110
        return r, g, b

    write_bmp24(os.path.join(OUT, "sunset.bmp"), 320, 200, sunset)

    palette = [(int(255 * (i / 255) ** 0.8), int(128 + 127 * math.sin(i / 40)), 255 - i) for i in range(256)]
    write_bmp8(os.path.join(OUT, "bands.bmp"), 256, 128, palette, lambda x, y: (x + (y // 16) * 32) % 256)

    def rings(x, y):
        d = math.hypot(x - 240, y - 160)
        v = 0.5 + 0.5 * math.cos(d / 9)
        return int(40 + 200 * v), int(90 + 120 * (x / 479)), int(200 - 150 * v * (y / 319))

    write_jpeg(os.path.join(OUT, "rings.jpg"), 480, 320, rings)

    write_emf(os.path.join(OUT, "diagram.emf"), 480, 360, [
        emf_brush(1, rgb(230, 240, 255)), emf_select(1),
        emf_pen(2, 1, rgb(40, 60, 120)), emf_select(2),
        emf_box(43, 0, 0, 479, 359),
        emf_brush(3, rgb(80, 150, 220)), emf_select(3),
        emf_box(43, 40, 200, 120, 320), emf_box(43, 150, 140, 230, 320),
        emf_box(43, 260, 90, 340, 320), emf_box(43, 370, 40, 450, 320),
        emf_brush(4, rgb(240, 120, 60)), emf_select(4),
        emf_box(42, 380, 180, 440, 240),
        emf_polygon16([(40, 330), (450, 330), (450, 334), (40, 334)]),
    ])

    write_wmf(os.path.join(OUT, "shapes.wmf"), 320, 240, [
        wmf_record(0x020B, 0, 0), wmf_record(0x020C, 240, 320),
        wmf_brush(rgb(255, 250, 230)), wmf_record(0x012D, 0),
        wmf_pen(2, rgb(90, 60, 30)), wmf_record(0x012D, 1),
        wmf_record(0x041B, 239, 319, 0, 0),
        wmf_brush(rgb(120, 180, 90)), wmf_record(0x012D, 2),
        wmf_record(0x0418, 200, 150, 40, 20),
        wmf_polygon([(170, 200), (240, 40), (310, 200)]),
    ])
    print("wrote", ", ".join(sorted(os.listdir(OUT))))


if __name__ == "__main__":
    sys.exit(main())
