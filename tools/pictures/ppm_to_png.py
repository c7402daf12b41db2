#!/usr/bin/env python3
"""Turns a binary PPM picture (P6, 8 bits a channel) into a smaller PNG.

    ppm_to_png.py IN.ppm OUT.png WIDTH

The picture is scaled to WIDTH pixels across, its aspect kept, each output
pixel the average of the source pixels it covers (a box filter: the game's
flat colours and letters stay clean). Each PNG row takes the filter that
leaves the smallest sum of bytes, which keeps the file a few tens of KB.
Only the standard library is used.
"""
import struct
import sys
import zlib


def read_ppm(path):
    data = open(path, 'rb').read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b'P6' or int(fields[3]) != 255:
        raise SystemExit(f'{path}: not an 8-bit binary PPM')
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    if len(pixels) != width * height * 3:
        raise SystemExit(f'{path}: {len(pixels)} bytes of pixels for {width} x {height}')
    return width, height, pixels


def scale(width, height, pixels, out_width):
    out_height = max(1, round(height * out_width / width))
    # The source columns and rows each output pixel covers.
    cols = [(x * width // out_width, max(x * width // out_width + 1, (x + 1) * width // out_width))
            for x in range(out_width)]
    rows = [(y * height // out_height, max(y * height // out_height + 1, (y + 1) * height // out_height))
            for y in range(out_height)]
    out = bytearray(out_width * out_height * 3)
    stride = width * 3
    for oy, (y0, y1) in enumerate(rows):
        for ox, (x0, x1) in enumerate(cols):
            r = g = b = 0
            for y in range(y0, y1):
                line = y * stride
                for x in range(x0, x1):
                    p = line + x * 3
                    r += pixels[p]
                    g += pixels[p + 1]
                    b += pixels[p + 2]
            n = (y1 - y0) * (x1 - x0)
            o = (oy * out_width + ox) * 3
            out[o] = (r + n // 2) // n
            out[o + 1] = (g + n // 2) // n
            out[o + 2] = (b + n // 2) // n
    return out_width, out_height, bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered_rows(width, height, pixels):
    stride = width * 3
    previous = bytes(stride)
    for y in range(height):
        row = pixels[y * stride:(y + 1) * stride]
        left = bytes(3) + row[:-3]
        up_left = bytes(3) + previous[:-3]
        candidates = [
            (0, row),
            (1, bytes((row[i] - left[i]) & 255 for i in range(stride))),
            (2, bytes((row[i] - previous[i]) & 255 for i in range(stride))),
            (4, bytes((row[i] - paeth(left[i], previous[i], up_left[i])) & 255 for i in range(stride))),
        ]
        kind, best = min(candidates, key=lambda c: sum(v if v < 128 else 256 - v for v in c[1]))
        yield bytes([kind]) + best
        previous = row


def write_png(path, width, height, pixels):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    raw = b''.join(filtered_rows(width, height, pixels))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


def main():
    if len(sys.argv) != 4:
        raise SystemExit('usage: ppm_to_png.py IN.ppm OUT.png WIDTH')
    width, height, pixels = read_ppm(sys.argv[1])
    write_png(sys.argv[2], *scale(width, height, pixels, int(sys.argv[3])))


if __name__ == '__main__':
    main()
