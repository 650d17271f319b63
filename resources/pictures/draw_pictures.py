#!/usr/bin/env python3
"""Draws the two pictures of the crop and resize pages as 24-bit bitmaps. Magenta is transparent on the page.

    draw_pictures.py OUTPUT_FOLDER     writes crop.bmp (250 x 200) and resize.bmp (197 x 135)
"""
import math
import struct
import sys

MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (96, 96, 96)


class Canvas:
    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.pixels = [[fill] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, colour)

    def line(self, x0, y0, x1, y1, colour, dash=0):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            if dash and (i // dash) % 2:
                continue
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def disc(self, cx, cy, r, colour):
        for y in range(int(cy - r), int(cy + r) + 1):
            for x in range(int(cx - r), int(cx + r) + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def ring(self, cx, cy, r, colour):
        for i in range(64):
            a = i * math.pi / 32
            self.put(round(cx + r * math.cos(a)), round(cy + r * math.sin(a)), colour)

    def write(self, path):
        row = (self.width * 3 + 3) & ~3
        data = bytearray()
        for y in reversed(range(self.height)):
            line = bytearray()
            for r, g, b in self.pixels[y]:
                line += bytes((b, g, r))
            data += line + bytes(row - len(line))
        header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
        info = struct.pack('<IiiHHIIiiII', 40, self.width, self.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, 'wb') as out:
            out.write(header + info + data)


def landscape(canvas, x0, y0, x1, y1):
    """A small scene: sky, sun, two hills and a lake."""
    w, h = x1 - x0, y1 - y0
    for y in range(y0, y1):
        t = (y - y0) / max(h - 1, 1)
        for x in range(x0, x1):
            sky = (int(90 + 110 * t), int(150 + 80 * t), 235)
            u = (x - x0) / max(w - 1, 1)
            hill1 = 0.55 + 0.12 * math.sin(u * 5.0)
            hill2 = 0.68 + 0.08 * math.cos(u * 7.0 + 1.0)
            if t > 0.82:
                colour = (40, 90 + int(40 * math.sin(x * 0.7)) % 30, 160)
            elif t > hill2:
                colour = (50, 130 - int(40 * (t - hill2)), 40)
            elif t > hill1:
                colour = (90, 150, 60)
            else:
                colour = sky
            canvas.put(x, y, colour)
    canvas.disc(x0 + w * 0.75, y0 + h * 0.22, max(3, h * 0.1), (255, 220, 60))


def scissors(canvas, cx, cy, horizontal):
    """Two rings and two crossed blades."""
    if horizontal:
        canvas.ring(cx - 6, cy - 3, 2.5, WHITE)
        canvas.ring(cx - 6, cy + 3, 2.5, WHITE)
        canvas.line(cx - 4, cy - 2, cx + 6, cy + 2, WHITE)
        canvas.line(cx - 4, cy + 2, cx + 6, cy - 2, WHITE)
    else:
        canvas.ring(cx - 3, cy - 6, 2.5, WHITE)
        canvas.ring(cx + 3, cy - 6, 2.5, WHITE)
        canvas.line(cx - 2, cy - 4, cx + 2, cy + 6, WHITE)
        canvas.line(cx + 2, cy - 4, cx - 2, cy + 6, WHITE)


def crop_picture():
    # The margin edits of the page sit on the black frame: keep the photograph inside it.
    c = Canvas(250, 200, MAGENTA)
    c.rect(0, 0, 250, 200, BLACK)
    left, top, right, bottom = 52, 46, 198, 158
    landscape(c, left, top, right, bottom)
    for x in (left - 4, right + 3):
        c.line(x, 2, x, 197, WHITE, dash=4)
    for y in (top - 4, bottom + 3):
        c.line(2, y, 247, y, WHITE, dash=4)
    scissors(c, left - 4, 12, horizontal=False)
    scissors(c, right + 3, 188, horizontal=False)
    scissors(c, 10, top - 4, horizontal=True)
    scissors(c, 240, bottom + 3, horizontal=True)
    return c


def arrow(canvas, x0, y0, x1, y1, colour):
    canvas.line(x0, y0, x1, y1, colour)
    canvas.line(x0 + 1, y0, x1 + 1, y1, colour)
    a = math.atan2(y1 - y0, x1 - x0)
    for side in (-0.5, 0.5):
        canvas.line(x1, y1, round(x1 - 8 * math.cos(a + side)), round(y1 - 8 * math.sin(a + side)), colour)


def resize_picture():
    # The large source at the top left, the smaller result at the bottom right, where the width edit lies below
    # it and the height edit to its right.
    c = Canvas(197, 135, MAGENTA)
    c.rect(0, 0, 112, 84, BLACK)
    landscape(c, 2, 2, 110, 82)
    c.rect(118, 52, 180, 100, BLACK)
    landscape(c, 120, 54, 178, 98)
    arrow(c, 90, 70, 114, 84, GREY)
    arrow(c, 120, 110, 178, 110, GREY)
    arrow(c, 178, 110, 120, 110, GREY)
    arrow(c, 190, 54, 190, 98, GREY)
    arrow(c, 190, 98, 190, 54, GREY)
    return c


if __name__ == '__main__':
    folder = sys.argv[1] if len(sys.argv) > 1 else '.'
    crop_picture().write(f'{folder}/crop.bmp')
    resize_picture().write(f'{folder}/resize.bmp')
