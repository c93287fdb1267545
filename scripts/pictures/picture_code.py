"""The two files from which images/GetCode.asp assembles the picture code, a BMP.

The page sends the header file and then rows that lie 270 bytes apart, each with one 30-byte piece
per character. A BMP's rows are a multiple of 4 bytes long, so the header declares 272 one-byte
pixels a row, and every row then shows 2 pixels further left than the one above it. The glyphs are
stored slanted the other way, and so come out upright. The slant leaves a glyph little of its 30
bytes, which is what limits the font's size.

The four characters fill the leftmost 112 of the 272 pixels; the sign-in forms crop the rest away.
"""

import struct

from PIL import Image, ImageColor, ImageDraw

from . import theme
from .canvas import blend

ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz"

# How the page reads the glyph file and lays out the picture.
GLYPH_ROWS = 15
GLYPH_ROW_BYTES = 32
PIECE_BYTES = 30
PAGE_ROW_BYTES = 270
PAGE_PIXEL_BYTES = 4170

WIDTH = 272
DRIFT = WIDTH - PAGE_ROW_BYTES
LEFT_MARGIN = 8
SHADES = 16
FONT_SIZE = 14
BASELINE = 12


def header_file():
    # Shade 0 is the panel's colour, because the page fills the gaps between rows with zeros.
    palette = b""
    for shade in range(SHADES):
        red, green, blue = ImageColor.getrgb(blend(theme.PANEL, theme.NAVY, shade / (SHADES - 1)))
        palette += bytes((blue, green, red, 0))

    # A negative height says that the top row comes first.
    information = struct.pack(
        "<IiiHHIIiiII", 40, WIDTH, -GLYPH_ROWS, 1, 8, 0, WIDTH * GLYPH_ROWS, 0, 0, SHADES, 0
    )
    pixels_start = 14 + len(information) + len(palette)
    file_size = pixels_start + LEFT_MARGIN + PAGE_PIXEL_BYTES
    file_header = struct.pack("<2sIHHI", b"BM", file_size, 0, 0, pixels_start)
    return file_header + information + palette + bytes(LEFT_MARGIN)


def _slanted_dots(character):
    """The inked pixels of a character as (row, column, shade), slanted against the drift."""
    mask = Image.new("L", (PIECE_BYTES, 2 * GLYPH_ROWS))
    font = theme.font(theme.MONO_BOLD, FONT_SIZE)
    ImageDraw.Draw(mask).text((1, BASELINE), character, 255, font, anchor="ls")
    shades = mask.point(lambda ink: round(ink * (SHADES - 1) / 255))
    return [
        (y, x + DRIFT * y, shades.getpixel((x, y)))
        for y in range(shades.height)
        for x in range(shades.width)
        if shades.getpixel((x, y))
    ]


def _glyph_block(character):
    dots = _slanted_dots(character)
    # Characters that reach far down would run out of their piece; they move left as needed.
    shift = max(0, max(column for _, column, _ in dots) - (PIECE_BYTES - 1))
    block = bytearray(GLYPH_ROWS * GLYPH_ROW_BYTES)
    for row, column, shade in dots:
        if row >= GLYPH_ROWS or column < shift:
            raise ValueError(f'"{character}" is too large for the picture code')
        block[row * GLYPH_ROW_BYTES + column - shift] = shade
    return bytes(block)


def glyph_file():
    return b"".join(_glyph_block(character) for character in reversed(ALPHABET))
