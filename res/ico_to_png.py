#!/usr/bin/env python3
"""Writes one image of a Windows .ico file as a square RGBA PNG of any size.

    ico_to_png.py ICON.ico OUT.png SIZE

The build makes the desktop theme's icons from MAINICON with it, so the
window and the applications menu show the same picture. The largest image of
the icon is taken. Scaling averages the source pixels each output pixel
covers, weighted by their alpha: an integer enlargement keeps the pixels
sharp, and no transparent pixel's colour bleeds into an edge. Images stored
as PNG inside the .ico, and bitmaps other than 1, 4, 8, 24 or 32 bits per
pixel, are refused with a message and exit status 1.
"""
import os
import struct
import sys
import zlib


class IconError(Exception):
    pass


def read_icon(data):
    """Returns (width, height, rows) of the largest image; rows[y][x] is
    (r, g, b, a), top row first."""
    if len(data) < 6:
        raise IconError("too short for an icon header")
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count == 0:
        raise IconError("not an icon file")
    entries = []
    for i in range(count):
        offset = 6 + 16 * i
        if offset + 16 > len(data):
            raise IconError("the icon directory is cut short")
        w, h, _, _, _, _, size, start = struct.unpack_from("<BBBBHHII", data, offset)
        entries.append(((w or 256) * (h or 256), start, size))
    _, start, size = max(entries)
    image = data[start:start + size]
    if image[:8] == b"\x89PNG\r\n\x1a\n":
        raise IconError("images stored as PNG inside the icon are not supported")
    return read_dib(image)


def read_dib(image):
    if len(image) < 40:
        raise IconError("the image header is cut short")
    (header_size, width, double_height, _, bits, compression, _, _, _,
     colours_used, _) = struct.unpack_from("<IiiHHIIiiII", image, 0)
    height = double_height // 2  # the height counts the colour bitmap and the mask
    if compression != 0 or bits not in (1, 4, 8, 24, 32) or width <= 0 or height <= 0:
        raise IconError(f"unsupported bitmap: {bits} bits per pixel, compression {compression}")
    palette = []
    offset = header_size
    if bits <= 8:
        for i in range(colours_used or 1 << bits):
            b, g, r, _ = struct.unpack_from("<BBBB", image, offset + 4 * i)
            palette.append((r, g, b))
        offset += 4 * len(palette)
    colour_stride = (width * bits + 31) // 32 * 4
    mask_stride = (width + 31) // 32 * 4
    mask_offset = offset + colour_stride * height
    if mask_offset + mask_stride * height > len(image):
        raise IconError("the bitmap is cut short")

    def bit_field(row, x, width_in_bits):
        per_byte = 8 // width_in_bits
        byte = row[x // per_byte]
        shift = 8 - width_in_bits * (x % per_byte + 1)
        return byte >> shift & (1 << width_in_bits) - 1

    rows = []
    for y in reversed(range(height)):  # bitmaps are stored bottom-up
        colour_row = image[offset + y * colour_stride:offset + (y + 1) * colour_stride]
        mask_row = image[mask_offset + y * mask_stride:mask_offset + (y + 1) * mask_stride]
        row = []
        for x in range(width):
            if bits <= 8:
                index = bit_field(colour_row, x, bits)
                if index >= len(palette):
                    raise IconError("a pixel names a colour the palette does not hold")
                r, g, b = palette[index]
                a = 255
            else:
                b, g, r = colour_row[x * bits // 8:x * bits // 8 + 3]
                a = colour_row[x * 4 + 3] if bits == 32 else 255
            if bit_field(mask_row, x, 1):
                a = 0
            row.append((r, g, b, a))
        rows.append(row)
    return width, height, rows


def coverage(source, target):
    """For each target pixel along one axis: the (source index, weight) pairs
    of the source pixels it covers, the weights adding up to 1."""
    spans = []
    for t in range(target):
        lo, hi = t * source / target, (t + 1) * source / target
        span = []
        s = int(lo)
        while s < hi:
            part = min(hi, s + 1) - max(lo, s)
            if part > 1e-9:
                span.append((s, part / (hi - lo)))
            s += 1
        spans.append(span)
    return spans


def scale(width, height, rows, size):
    xs, ys = coverage(width, size), coverage(height, size)
    out = []
    for y_span in ys:
        row = []
        for x_span in xs:
            r = g = b = a = 0.0
            for sy, wy in y_span:
                for sx, wx in x_span:
                    pr, pg, pb, pa = rows[sy][sx]
                    w = wx * wy * pa
                    r, g, b, a = r + pr * w, g + pg * w, b + pb * w, a + wx * wy * pa
            if a <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(a)))
        out.append(row)
    return out


def png(rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) != 4 or not argv[3].isdigit() or int(argv[3]) == 0:
        print("usage: ico_to_png.py ICON.ico OUT.png SIZE", file=sys.stderr)
        return 2
    source, target, size = argv[1], argv[2], int(argv[3])
    try:
        with open(source, "rb") as f:
            width, height, rows = read_icon(f.read())
    except (OSError, IconError, struct.error) as e:
        print(f"ico_to_png.py: {source}: {e}", file=sys.stderr)
        return 1
    # Written aside and renamed, so that a failed run leaves no partial icon
    # that the build would take as up to date.
    partial = target + ".partial"
    with open(partial, "wb") as f:
        f.write(png(scale(width, height, rows, size)))
    os.replace(partial, target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
