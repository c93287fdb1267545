"""The editor's toolbar. Its icons are drawn on a grid of 20 by 20 pixels."""

from . import theme
from .canvas import blend

INK = "#22384F"
ACCENT = theme.BLUE


def icon(draw):
    """Makes a kind of a function that draws an icon, by blending its edges with the toolbar."""

    def kind(canvas):
        canvas.matte = theme.TOOLBAR
        draw(canvas)

    return kind


def background(canvas):
    canvas.gradient(canvas.bounds, "#FAFCFE", blend(theme.TOOLBAR, theme.SKY, 0.08))


def separator(canvas):
    canvas.box((0, 1, 1, 19), theme.GREY)
    canvas.box((1, 1, 2, 19), theme.WHITE)


def title(canvas, label):
    canvas.matte = theme.TOOLBAR
    canvas.text(canvas.bounds, label, theme.font(theme.SANS, 13), theme.SLATE, spacing=1)


def _text_lines(canvas, lines):
    for left, top, right in lines:
        canvas.box((left, top, right, top + 1), INK)


def _paper(canvas, left, top):
    canvas.box((left, top, left + 10, top + 12), theme.WHITE, INK)
    for y in (3, 5, 7):
        canvas.box((left + 2, top + y, left + 8, top + y + 1), ACCENT)


def _drop_arrow(canvas):
    for step in range(3):
        canvas.box((canvas.width - 6 + step, 9 + step, canvas.width - 1 - step, 10 + step), INK)


@icon
def cut(canvas):
    for side in (1, -1):
        canvas.line([(10 - 4 * side, 2.5), (10 + 2.6 * side, 13)], INK, 1.5)
        canvas.circle((10 + 4.2 * side, 15), 3.2, outline=ACCENT, width=1.5)


@icon
def copy(canvas):
    _paper(canvas, 2, 2)
    _paper(canvas, 8, 6)


@icon
def paste(canvas):
    canvas.box((2, 3, 15, 17), theme.GOLD, theme.AMBER, radius=1)
    canvas.box((5, 1, 12, 5), theme.SLATE, radius=1)
    _paper(canvas, 8, 7)


@icon
def font_face(canvas):
    canvas.text((1, 0, 18, 20), "字", theme.font(theme.SERIF_BOLD, 16), INK)
    _drop_arrow(canvas)


@icon
def font_size(canvas):
    for left, top, right, stem, colour in ((1, 3, 13, 6, INK), (10, 9, 18, 13, ACCENT)):
        canvas.box((left, top, right, top + 2), colour)
        canvas.box((stem, top, stem + 2, 17), colour)
    _drop_arrow(canvas)


@icon
def text_colour(canvas):
    canvas.text((1, 1, 16, 14), "A", theme.font(theme.LATIN_BOLD, 15), INK)
    canvas.box((1, 15, 16, 18), theme.RED)
    _drop_arrow(canvas)


@icon
def background_colour(canvas):
    canvas.box((1, 2, 17, 18), "#FFE84A", theme.GOLD)
    canvas.text((1, 2, 17, 18), "A", theme.font(theme.LATIN_BOLD, 14), INK)
    _drop_arrow(canvas)


@icon
def bold(canvas):
    canvas.text(canvas.bounds, "B", theme.font(theme.LATIN_BOLD, 17), INK)


@icon
def italic(canvas):
    _text_lines(canvas, [(8, 4, 16), (4, 15, 12)])
    canvas.polygon([(11, 4), (13.2, 4), (9, 15.8), (6.8, 15.8)], INK)


@icon
def underline(canvas):
    canvas.text((0, 2, 20, 16), "U", theme.font(theme.SANS_BOLD, 16), INK)
    _text_lines(canvas, [(4, 17, 16)])


def alignment(short_line_left):
    """The kind for a paragraph whose short lines begin at the given column."""

    @icon
    def draw(canvas):
        _text_lines(canvas, [(3, y, 17) for y in (4, 10, 16)])
        _text_lines(canvas, [(short_line_left, y, short_line_left + 8) for y in (7, 13)])

    return draw


@icon
def numbered_list(canvas):
    # No font is legible at five pixels, so the digits are set dot by dot.
    digits = (".#. ##. .#. .#. ###", "##. ..# .#. #.. ###", "##. ..# .#. ..# ##.")
    for top, digit in zip((1, 7, 13), digits):
        for y, dots in enumerate(digit.split(), top):
            for x, dot in enumerate(dots, 2):
                if dot == "#":
                    canvas.box((x, y, x + 1, y + 1), ACCENT)
        _text_lines(canvas, [(8, top + 2, 18)])


@icon
def bulleted_list(canvas):
    for y in (4, 9, 14):
        canvas.box((2, y - 1, 5, y + 2), ACCENT)
        _text_lines(canvas, [(8, y, 18)])


def indentation(arrow_base, arrow_tip):
    """The kind for an indented paragraph with an arrow between the given columns."""

    @icon
    def draw(canvas):
        _text_lines(canvas, [(2, 4, 18), (10, 7, 18), (10, 10, 18), (10, 13, 18), (2, 16, 18)])
        canvas.polygon([(arrow_base, 6.5), (arrow_tip, 10.5), (arrow_base, 14.5)], ACCENT)

    return draw


@icon
def link(canvas):
    for left in (1, 11):
        canvas.box((left, 6, left + 9, 14), outline=ACCENT, radius=3.5, width=1.7)
    canvas.line([(7, 10), (14, 10)], INK, 2)


@icon
def photograph(canvas):
    canvas.box((2, 3, 19, 17), theme.PAGE)
    canvas.circle((14.5, 7.2), 1.9, "#F29A1F")
    hills = [(3, 14), (7.5, 8), (11.5, 13), (14, 11), (18, 15), (18, 16), (3, 16)]
    canvas.polygon(hills, theme.GREEN)
    canvas.box((2, 3, 19, 17), outline=INK)
