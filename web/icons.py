#!/usr/bin/python3
"""The page's icons, drawn from one description: a sheet of paper on the
toolset's dark blue, with rows of printed dots. Writes icon.svg, icon-192.png
and icon-512.png into the folder given (scripts/web: dist/web/).

    icons.py FOLDER

The drawing keeps inside the middle 80 %, so that a launcher may cut the
square to a circle (a "maskable" icon).
"""
import os
import struct
import sys
import zlib

SIZE = 512                       # the units of the description
BACKGROUND = (0x22, 0x22, 0x33)
PAPER = (0xf4, 0xf4, 0xf0)
INK = (0x22, 0x22, 0x33)
SHEET = (136, 104, 376, 408)     # left, top, right, bottom
DOT_R = 15
# The printed dots: one string per row, '#' a dot.
DOTS = ['#####',
        '#...#',
        '#.#.#',
        '#...#',
        '#####']
DOT_STEP = 44
DOT_LEFT = 256 - 2 * DOT_STEP
DOT_TOP = 256 - 2 * DOT_STEP


def dot_centres():
    for row, text in enumerate(DOTS):
        for column, mark in enumerate(text):
            if mark == '#':
                yield DOT_LEFT + column * DOT_STEP, DOT_TOP + row * DOT_STEP


def svg():
    hexa = lambda c: '#%02x%02x%02x' % c
    left, top, right, bottom = SHEET
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d">' % (SIZE, SIZE),
             '<rect width="%d" height="%d" fill="%s"/>' % (SIZE, SIZE, hexa(BACKGROUND)),
             '<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
             % (left, top, right - left, bottom - top, hexa(PAPER))]
    parts += ['<circle cx="%d" cy="%d" r="%d" fill="%s"/>' % (x, y, DOT_R, hexa(INK))
              for x, y in dot_centres()]
    parts.append('</svg>\n')
    return '\n'.join(parts)


def colour_at(x, y):
    """The colour at a point of the description."""
    left, top, right, bottom = SHEET
    if not (left <= x < right and top <= y < bottom):
        return BACKGROUND
    # The nearest dot's place, and whether it holds a dot.
    row = round((y - DOT_TOP) / DOT_STEP)
    column = round((x - DOT_LEFT) / DOT_STEP)
    if 0 <= row < len(DOTS) and 0 <= column < len(DOTS[row]) and DOTS[row][column] == '#':
        cx, cy = DOT_LEFT + column * DOT_STEP, DOT_TOP + row * DOT_STEP
        if (x - cx) ** 2 + (y - cy) ** 2 <= DOT_R ** 2:
            return INK
    return PAPER


def png(pixels):
    """An RGB PNG of `pixels` square: a pixel on an edge of the drawing is
    the mean of 4 x 4 samples."""
    scale = SIZE / pixels
    rows = bytearray()
    for py in range(pixels):
        rows.append(0)  # no filter
        for px in range(pixels):
            corners = {colour_at((px + dx) * scale, (py + dy) * scale)
                       for dx, dy in ((0, 0), (0.999, 0), (0, 0.999), (0.999, 0.999), (0.5, 0.5))}
            if len(corners) == 1:
                rows.extend(corners.pop())
                continue
            total = [0, 0, 0]
            for sy in range(4):
                for sx in range(4):
                    colour = colour_at((px + (sx + 0.5) / 4) * scale, (py + (sy + 0.5) / 4) * scale)
                    for i in range(3):
                        total[i] += colour[i]
            rows.extend(round(t / 16) for t in total)

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', pixels, pixels, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b''))


def main():
    if len(sys.argv) != 2:
        raise SystemExit('usage: icons.py FOLDER')
    folder = sys.argv[1]
    with open(os.path.join(folder, 'icon.svg'), 'w') as f:
        f.write(svg())
    for pixels in (192, 512):
        with open(os.path.join(folder, 'icon-%d.png' % pixels), 'wb') as f:
            f.write(png(pixels))


if __name__ == '__main__':
    main()
