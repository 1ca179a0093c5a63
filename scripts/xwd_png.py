#!/usr/bin/env python3
"""Writes the screen of a virtual X server as a PNG file, with Python alone.

    xwd_png.py DUMP PNG

DUMP is an X window dump (XWD) of a TrueColor screen of 24 or 32 bits a
pixel, as Xvfb keeps its screen in a file with -fbdir (DIR/Xvfb_screen0).
Prints the share of the pixels with a colour above a tenth of its range,
from 0 to 1, so that a caller can keep the screenshot that shows the most.
The first run of the program (scripts/dev.sh run) needs no image tool for
its screenshot.
"""
import struct
import sys
import zlib


def read_dump(path):
    with open(path, "rb") as dump:
        data = dump.read()
    if len(data) < 100:
        raise ValueError(f"{path}: too short for an X window dump")
    header = struct.unpack(">25I", data[:100])
    (header_size, version, _format, _depth, width, height, _xoffset, byte_order,
     _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, visual_class,
     red_mask, green_mask, blue_mask, _bits_per_rgb, _entries, colours) = header[:20]
    if version != 7:
        raise ValueError(f"{path}: not an X window dump of version 7")
    # TrueColor (4) or DirectColor (5): the pixel holds the colour itself.
    if visual_class not in (4, 5) or bits_per_pixel not in (24, 32):
        raise ValueError(f"{path}: {bits_per_pixel} bits a pixel of visual class "
                         f"{visual_class}; only true colour of 24 or 32 bits is read")
    start = header_size + 12 * colours
    if len(data) < start + bytes_per_line * height:
        raise ValueError(f"{path}: the dump ends before its last line")
    return (data[start:], width, height, bytes_per_line, bits_per_pixel // 8,
            "little" if byte_order == 0 else "big", (red_mask, green_mask, blue_mask))


def channel_offsets(masks, size, order):
    """The byte of a pixel that holds each of red, green and blue."""
    offsets = []
    for mask in masks:
        shift = (mask & -mask).bit_length() - 1
        if mask >> shift != 0xFF or shift % 8 != 0 or shift // 8 >= size:
            raise ValueError(f"colour mask {mask:#x} is not one byte of the pixel")
        offsets.append(shift // 8 if order == "little" else size - 1 - shift // 8)
    return offsets


def main(argv):
    if len(argv) != 3:
        print("usage: xwd_png.py DUMP PNG", file=sys.stderr)
        return 2
    try:
        pixels, width, height, stride, size, order, masks = read_dump(argv[1])
        offsets = channel_offsets(masks, size, order)
    except (OSError, ValueError) as error:
        print(f"xwd_png.py: {error}", file=sys.stderr)
        return 1
    # A channel above a tenth of its range counts as lit.
    bright = bytes(1 if value > 25 else 0 for value in range(256))
    rows = bytearray()
    lit = 0
    for y in range(height):
        line = pixels[y * stride:y * stride + width * size]
        row = bytearray(width * 3)
        lit_here = 0
        for channel, offset in enumerate(offsets):
            values = line[offset::size]
            row[channel::3] = values
            lit_here |= int.from_bytes(values.translate(bright), "little")
        lit += lit_here.bit_count()
        rows.append(0)  # no filter
        rows += row

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
    try:
        with open(argv[2], "wb") as out:
            out.write(png)
    except OSError as error:
        print(f"xwd_png.py: {error}", file=sys.stderr)
        return 1
    print(f"{lit / (width * height):.6f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
