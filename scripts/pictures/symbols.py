"""Small signs without a label."""

from . import theme


def emblem(canvas, left=0, top=0, side=None):
    """Vardello's sign: a red-headed document with a tick. It fills the canvas unless placed."""
    unit = (side or canvas.width) / 16

    def at(x, y):
        return left + x * unit, top + y * unit

    canvas.box(at(0, 0) + at(16, 16), theme.BLUE, radius=3 * unit)
    canvas.box(at(3, 2) + at(13, 14), theme.WHITE, radius=0.7 * unit)
    canvas.box(at(5, 4) + at(11, 5), theme.RED)
    canvas.line([at(5.6, 9.2), at(7.4, 11.1), at(10.5, 7.4)], theme.NAVY, 1.5 * unit)


def bell(canvas):
    canvas.matte = theme.PANEL
    canvas.circle((8, 13.5), 2, theme.NAVY)
    canvas.circle((8, 1.8), 1.3, theme.NAVY)
    canvas.circle((8, 6.5), 4.5, theme.BLUE)
    skirt = [(3.5, 6.5), (12.4, 6.5), (12.7, 10), (14.5, 12), (1.5, 12), (3.2, 10)]
    canvas.polygon(skirt, theme.BLUE)
    canvas.box((1, 11.5, 15, 13), theme.NAVY, radius=0.7)


def _cross(canvas, reach, colour):
    x, y = canvas.width / 2, canvas.height / 2
    for slope in (1, -1):
        canvas.line([(x - reach, y - reach * slope), (x + reach, y + reach * slope)], colour, 2)


def refusal(canvas):
    canvas.matte = theme.PANEL
    radius = canvas.width / 2
    canvas.circle((radius, radius), radius, theme.RED)
    _cross(canvas, radius * 0.36, theme.WHITE)


def close(canvas):
    canvas.matte = theme.PANEL
    canvas.box(canvas.bounds, theme.WHITE, theme.SKY, radius=3)
    _cross(canvas, 3.2, theme.NAVY)


def magnifier(canvas):
    canvas.line([(11.5, 11.5), (16, 16)], theme.NAVY, 2.6)
    canvas.circle((7.5, 7.5), 6.5, theme.ROW, theme.NAVY, 2)


def nothing(_canvas):
    """Leaves the picture transparent."""
