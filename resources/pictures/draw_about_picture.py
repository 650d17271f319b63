#!/usr/bin/env python3
"""Draws the family's picture at the top of the about page as a 24-bit bitmap: a dark banner with a film strip, a
signal wave and the maker's name in block letters. It is wider than the page, which clips it at its right edge.

    draw_about_picture.py OUTPUT_FOLDER     writes about.bmp (512 x 104)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_pictures import Canvas  # noqa: E402

WIDTH, HEIGHT = 512, 104

# Block letters, 5 x 7 cells each.
GLYPHS = {
    'V': ['X...X', 'X...X', 'X...X', 'X...X', '.X.X.', '.X.X.', '..X..'],
    'E': ['XXXXX', 'X....', 'X....', 'XXXX.', 'X....', 'X....', 'XXXXX'],
    'X': ['X...X', '.X.X.', '..X..', '..X..', '..X..', '.X.X.', 'X...X'],
    'A': ['.XXX.', 'X...X', 'X...X', 'XXXXX', 'X...X', 'X...X', 'X...X'],
    'D': ['XXXX.', 'X...X', 'X...X', 'X...X', 'X...X', 'X...X', 'XXXX.'],
    'I': ['XXXXX', '..X..', '..X..', '..X..', '..X..', '..X..', 'XXXXX'],
    'G': ['.XXXX', 'X....', 'X....', 'X..XX', 'X...X', 'X...X', '.XXX.'],
    'T': ['XXXXX', '..X..', '..X..', '..X..', '..X..', '..X..', '..X..'],
    'L': ['X....', 'X....', 'X....', 'X....', 'X....', 'X....', 'XXXXX'],
    ' ': ['.....'] * 7,
}


def text(canvas, x, y, words, cell, colour, shadow):
    for letter in words:
        for row, line in enumerate(GLYPHS[letter]):
            for col, mark in enumerate(line):
                if mark == 'X':
                    canvas.rect(x + col * cell + 2, y + row * cell + 2, x + (col + 1) * cell + 2,
                                y + (row + 1) * cell + 2, shadow)
                    canvas.rect(x + col * cell, y + row * cell, x + (col + 1) * cell, y + (row + 1) * cell, colour)
        x += 6 * cell


def about_picture():
    c = Canvas(WIDTH, HEIGHT, (0, 0, 0))
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        for x in range(WIDTH):
            u = x / (WIDTH - 1)
            c.put(x, y, (int(12 + 30 * u), int(30 + 40 * t), int(70 + 90 * (1 - t) * (1 - u / 2))))
    # A film strip along the left, with its sprocket holes.
    c.rect(10, 0, 70, HEIGHT, (24, 24, 28))
    for y in range(4, HEIGHT, 14):
        c.rect(14, y, 22, y + 8, (210, 210, 200))
        c.rect(58, y, 66, y + 8, (210, 210, 200))
    for y in range(6, HEIGHT - 20, 32):
        c.rect(26, y, 54, y + 24, (80, 150, 220))
        c.disc(40, y + 12, 7, (250, 200, 70))
    # A signal wave across the banner.
    for x in range(80, WIDTH):
        y = 84 + 9 * math.sin(x / 17.0) * math.cos(x / 71.0)
        for dy in range(-1, 2):
            c.put(x, round(y) + dy, (120, 220, 200))
    text(c, 92, 22, 'VEXA DIGITAL', 4, (245, 245, 245), (10, 20, 40))
    return c


if __name__ == '__main__':
    about_picture().write(os.path.join(sys.argv[1] if len(sys.argv) > 1 else '.', 'about.bmp'))
