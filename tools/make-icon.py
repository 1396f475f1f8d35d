#!/usr/bin/env python3
"""Writes res/app.ico, a microphone with a small padlock, and res/app-muted.ico,
the same picture struck through in red: the icon while the devices are held
muted.

The file holds 32x32 and 16x16 images at 4 and 8 bits per pixel, as classic
DIBs (colour bitmap plus 1-bit AND mask), so that every Windows version and
Wine pick a sensible size for the window, the taskbar and the tray.

Only the standard library is used and nothing depends on the time or the
platform, so running it again gives the same bytes.

Usage: make-icon.py [output-dir]   (default: res/ in the repository)
"""

import math
import os
import struct
import sys

# Colour key of the pixel maps: character -> (RGB for the 8-bpp images,
# index into the standard 16-colour palette for the 4-bpp images).
# '.' is transparent.
COLOURS = {
    "K": ((0x14, 0x16, 0x1C), 0),  # outline
    "D": ((0x4A, 0x50, 0x5C), 8),  # grille holes
    "M": ((0x86, 0x8C, 0x96), 8),  # stand
    "G": ((0xB8, 0xBE, 0xC8), 7),  # metal
    "W": ((0xF2, 0xF5, 0xFA), 15),  # highlight
    "O": ((0xA8, 0x72, 0x0C), 3),  # padlock shade
    "Y": ((0xF0, 0xBC, 0x28), 11),  # padlock body
    "L": ((0xFF, 0xE6, 0x8C), 11),  # padlock highlight
    "R": ((0xD8, 0x1E, 0x1E), 9),  # the muted variant's stroke
}

# The usual 16-colour palette, in the order the 4-bpp images index it.
VGA16 = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]

# At 16 pixels every pixel matters, so that size is drawn by hand.
SMALL = [
    "...KKKK.........",
    "..KDGDGK........",
    "..KGDGDK........",
    "K.KDGDGK..KKKK..",
    "M.KKKKKK.KWGGGK.",
    "M.KWGGGK.KWKKGK.",
    "M.KWGGGK.KWKKGK.",
    "M.KWGGGK.KWKKGK.",
    "M..KKKK.KKKKKKKK",
    "KM......KLLLLLLK",
    ".KMMMMMMKYYKKYOK",
    "..KKMMKKKYYKKYOK",
    "...KMMK.KYYKKYOK",
    ".KKKMMKKKYYYYYOK",
    "KMMMMMMMKOOOOOOK",
    "KKKKKKKKKKKKKKKK",
]


def draw_large():
    """Draws the 32x32 picture from a few shapes, each with a black rim."""
    size = 32
    grid = [["."] * size for _ in range(size)]

    def paint(inside, fill):
        # Pixels of the shape that touch its outside form the rim; painting
        # shapes back to front leaves a dark edge between overlapping parts.
        cells = {(x, y) for y in range(size) for x in range(size) if inside(x + 0.5, y + 0.5)}
        neighbours = ((1, 0), (-1, 0), (0, 1), (0, -1))
        for x, y in cells:
            edge = any((x + dx, y + dy) not in cells for dx, dy in neighbours)
            grid[y][x] = "K" if edge else fill(x, y)

    def segment_distance(px, py, ax, ay, by):
        # Distance from a point to the vertical segment (ax, ay)-(ax, by).
        cy = min(max(py, ay), by)
        return math.hypot(px - ax, py - cy)

    def rounded_rect(x0, y0, x1, y1, r):
        def inside(px, py):
            cx = min(max(px, x0 + r), x1 - r)
            cy = min(max(py, y0 + r), y1 - r)
            return math.hypot(px - cx, py - cy) <= r

        return inside

    mic_x = 12.0  # axis of the microphone

    # Stand: a U-shaped yoke around the capsule, a stem and a foot.
    def yoke(px, py):
        d = segment_distance(px, py, mic_x, 9.0, 15.0)
        return 7.0 <= d <= 10.0 and py >= 9.0

    paint(yoke, lambda x, y: "M")
    paint(rounded_rect(10.5, 24.0, 13.5, 29.0, 0.0), lambda x, y: "M")
    paint(rounded_rect(5.0, 27.0, 19.0, 31.0, 1.5), lambda x, y: "G" if y == 28 else "M")

    # Capsule: a mesh head above a ring, a plain metal body below.
    def capsule_fill(x, y):
        if y < 11:
            return "G" if (x + y) % 2 else "D"
        if y == 11:
            return "K"
        return "W" if x == 9 else "G"

    paint(lambda px, py: segment_distance(px, py, mic_x, 6.0, 14.0) <= 5.0, capsule_fill)

    # Padlock in the lower right corner: shackle first, the body covers its feet.
    lock_x = 25.0

    def shackle(px, py):
        if py > 22.0:
            return False
        d = segment_distance(px, py, lock_x, 18.0, 30.0)
        return 2.5 <= d <= 5.5

    paint(shackle, lambda x, y: "W" if x in (20, 21) else "G")

    def body_fill(x, y):
        # Keyhole: a round head over a narrow slot.
        if (23 <= x <= 26 and 24 <= y <= 25) or (24 <= x <= 25 and 23 <= y <= 28):
            return "K"
        if y == 21:
            return "L"
        if x >= 29 or y >= 29:
            return "O"
        return "Y"

    paint(rounded_rect(18.0, 20.0, 32.0, 32.0, 1.5), body_fill)
    return ["".join(row) for row in grid]


def strike(rows, start, end, width):
    """The picture with a red stroke from start to end (pixel centres), rimmed
    in black, over the microphone: the padlock stays as it is. Only the
    picture's own pixels are struck, so that both variants cover the same
    pixels: a tray that draws one over the other leaves nothing behind."""
    size = len(rows)
    grid = [list(row) for row in rows]
    (ax, ay), (bx, by) = start, end

    def distance(px, py):
        # From a point to the segment start-end.
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - ax - t * dx, py - ay - t * dy)

    for y in range(size):
        for x in range(size):
            d = distance(x, y)
            if grid[y][x] == ".":
                continue
            if d <= width / 2:
                grid[y][x] = "R"
            elif d <= width / 2 + 1:
                grid[y][x] = "K"
    return ["".join(row) for row in grid]


def image(rows, bpp, exact=False):
    """One icon image: BITMAPINFOHEADER, palette, colour bits, AND mask. An
    exact 4-bpp image has the picture's own colours as its 16, instead of the
    standard ones: the 8-bpp images' colours at a quarter of their size."""
    size = len(rows)
    assert all(len(row) == size for row in rows)
    if bpp == 4 and exact:
        palette = [(0, 0, 0)]
        index = {}
        for key in sorted(COLOURS):
            index[key] = len(palette)
            palette.append(COLOURS[key][0])
        palette += [(0, 0, 0)] * (16 - len(palette))
    elif bpp == 4:
        palette = list(VGA16)
        index = {key: vga for key, (_, vga) in COLOURS.items()}
    else:
        # The 16 standard colours first, then the exact colours of the picture.
        palette = list(VGA16)
        index = {}
        for key in sorted(key for key in COLOURS if key != "R"):
            index[key] = len(palette)
            palette.append(COLOURS[key][0])
        palette += [(0, 0, 0)] * (256 - len(palette))
    index["."] = 0  # transparent pixels are black under a set mask bit

    colour_stride = (size * bpp + 31) // 32 * 4
    mask_stride = (size + 31) // 32 * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # DIBs are stored bottom-up
        line = bytearray(colour_stride)
        bits = bytearray(mask_stride)
        for x, key in enumerate(row):
            value = index[key]
            if bpp == 4:
                line[x // 2] |= value << (4 if x % 2 == 0 else 0)
            else:
                line[x] = value
            if key == ".":
                bits[x // 8] |= 0x80 >> (x % 8)
        colour += line
        mask += bits

    header = struct.pack(
        "<IiiHHIIiiII",
        40,  # biSize
        size,  # biWidth
        size * 2,  # biHeight: colour bitmap and mask together
        1,  # biPlanes
        bpp,  # biBitCount
        0,  # biCompression: BI_RGB
        len(colour) + len(mask),  # biSizeImage
        0,
        0,
        len(palette),  # biClrUsed
        0,
    )
    quads = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return header + quads + bytes(colour) + bytes(mask)


def build_icon(muted=False):
    large = draw_large()
    if muted:
        # Only 32 and 16 pixels in the picture's exact colours: the shipped
        # program must stay small, and these look as the plain icon's 8-bpp
        # images do.
        images = [(strike(large, (2, 3), (17, 22), 3.0), 4), (strike(SMALL, (0, 1), (7, 9), 1.5), 4)]
        blobs = [image(rows, bpp, exact=True) for rows, bpp in images]
    else:
        images = [(large, 4), (SMALL, 4), (large, 8), (SMALL, 8)]
        blobs = [image(rows, bpp) for rows, bpp in images]

    out = struct.pack("<HHH", 0, 1, len(blobs))  # ICONDIR: reserved, type 1 = icon
    offset = 6 + 16 * len(blobs)
    for (rows, bpp), blob in zip(images, blobs):
        size = len(rows)
        colour_count = 16 if bpp == 4 else 0  # 0 means 256 or more
        out += struct.pack("<BBBBHHII", size, size, colour_count, 0, 1, bpp, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def main(argv):
    if len(argv) > 2:
        sys.stderr.write("usage: make-icon.py [output-dir]\n")
        return 2
    if len(argv) == 2:
        folder = argv[1]
    else:
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        folder = os.path.join(root, "res")
    for name, muted in (("app.ico", False), ("app-muted.ico", True)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(build_icon(muted))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
