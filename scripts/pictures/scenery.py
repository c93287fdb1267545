"""The page's furniture: banner, footer band, strips and rules."""

import math

from . import symbols, theme
from .canvas import blend

# The colour of the banner's and the footer's lighter, right-hand end.
DAYLIGHT = "#1B6DBF"


def _sheet(canvas, left, top, fade):
    """An official document that runs off the banner's lower edge, `fade` (0 to 1) into the blue."""

    def faded(colour):
        return blend(colour, DAYLIGHT, fade)

    canvas.box((left, top, left + 104, canvas.height + 4), faded(theme.WHITE), radius=3)
    canvas.box((left + 28, top + 13, left + 76, top + 20), faded(theme.RED))
    canvas.box((left + 12, top + 27, left + 92, top + 29), faded(theme.RED))
    for row, length in enumerate((80, 80, 80, 44)):
        y = top + 40 + 10 * row
        canvas.box((left + 12, y, left + 12 + length, y + 3), faded(theme.GREY))


def banner(canvas, label):
    """The label is the product's Latin name, a blank and its Chinese title."""
    canvas.gradient(canvas.bounds, theme.NAVY, DAYLIGHT, across=True)
    for radius in (130, 160, 190):
        canvas.circle((845, 150), radius, outline=blend(DAYLIGHT, theme.SKY, 0.25))

    _sheet(canvas, 722, 52, fade=0.62)
    _sheet(canvas, 864, 52, fade=0.62)
    _sheet(canvas, 793, 26, fade=0)
    canvas.circle((870, 118), 17, theme.WHITE, theme.RED, 2.5)
    canvas.line([(862, 118), (868, 124), (878, 112)], theme.RED, 3.5)

    canvas.box((46, 36, 118, 108), theme.PANEL, radius=15)
    symbols.emblem(canvas, 48, 38, side=68)
    name, title = label.split(" ")
    canvas.text((138, 44, 332, 94), name, theme.font(theme.SERIF_BOLD, 44), theme.WHITE)
    canvas.text((346, 42, 634, 96), title, theme.font(theme.SERIF_BOLD, 44), theme.WHITE, 4)
    canvas.box((140, 103, 632, 105), theme.GOLD)


def footer(canvas):
    """Dark all over, because the footer's text is nearly white."""
    canvas.gradient(canvas.bounds, theme.NAVY, blend(theme.NAVY, DAYLIGHT, 0.7), across=True)


def strip(canvas):
    canvas.box(canvas.bounds, theme.NAVY)
    canvas.box((0, 1, canvas.width, canvas.height - 1), theme.SKY)


def red_rule(canvas):
    """The line with a star that closes the head of an official document."""
    canvas.matte = theme.WHITE
    x, y = canvas.width / 2, canvas.height / 2
    canvas.box((0, y - 1, x - 24, y + 2), theme.RED)
    canvas.box((x + 24, y - 1, canvas.width, y + 2), theme.RED)
    corners = []
    for step in range(10):
        radius, angle = (4.8 if step % 2 else 12.5), step * math.pi / 5
        corners.append((x + radius * math.sin(angle), y + 1 - radius * math.cos(angle)))
    canvas.polygon(corners, theme.RED)


def grey_rule(canvas):
    canvas.box(canvas.bounds, theme.GREY)


def dotted_rule(canvas):
    """A tile that dots a cell's upper edge, and so parts rows of any usual height."""
    canvas.box((0, 0, 1, 1), theme.SKY)
