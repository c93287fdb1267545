"""The kinds of picture that are mostly their label: buttons, menu entries, headings, markers."""

from functools import partial

from . import theme
from .canvas import blend


def _plate(canvas, fill, border):
    # Buttons stand on every background from white to the panel's blue.
    canvas.matte = blend(theme.PANEL, theme.WHITE, 0.4)
    canvas.box(canvas.bounds, border, radius=3)
    inside = (1, 1, canvas.width - 1, canvas.height - 1)
    canvas.gradient(inside, *fill, radius=2)


def _caption(canvas, label, face, colour):
    size = 14 if canvas.height >= 24 else 13
    # Two characters alone look cramped in a wide button; Chinese forms set them apart.
    spacing = 6 if len(label) == 2 and canvas.width >= 60 else 0
    inside = (3, 1, canvas.width - 3, canvas.height - 1)
    canvas.text(inside, label, theme.font(face, size), colour, spacing)


def _solid_button(colour, canvas, label):
    _plate(canvas, (blend(colour, theme.WHITE, 0.1), colour), blend(colour, "#000000", 0.25))
    _caption(canvas, label, theme.SANS_BOLD, theme.WHITE)


def _pale_button(ink, border, canvas, label):
    _plate(canvas, (theme.WHITE, blend(theme.WHITE, border, 0.16)), border)
    _caption(canvas, label, theme.SANS, ink)


main_button = partial(_solid_button, theme.BLUE)
approve_button = partial(_solid_button, theme.GREEN)
plain_button = partial(_pale_button, theme.NAVY, theme.SKY)
warning_button = partial(_pale_button, theme.RED, blend(theme.RED, theme.WHITE, 0.4))


def heading(canvas, label):
    """The title bar of a small form."""
    canvas.gradient(canvas.bounds, theme.NAVY, theme.BLUE, across=True)
    canvas.text(canvas.bounds, label, theme.font(theme.SANS_BOLD, 15), theme.WHITE, spacing=4)


def caption(canvas, label):
    """Bare text on the page's background; it must not look like something to press."""
    canvas.text(canvas.bounds, label, theme.font(theme.BITMAP, 14), theme.NAVY)


def folding_bar(canvas, label):
    """The caption of a bar that folds the section below it in and out."""
    canvas.matte = theme.PANEL
    canvas.box(canvas.bounds, theme.PANEL)
    middle = canvas.height / 2
    canvas.circle((20, middle), 8, theme.BLUE)
    canvas.line([(16.5, middle - 1.5), (20, middle + 2), (23.5, middle - 1.5)], theme.WHITE, 1.8)
    canvas.text((34, 0, 106, canvas.height), label, theme.font(theme.SANS_BOLD, 16), theme.NAVY, 1)
    hint = (110, 0, canvas.width - 14, canvas.height)
    canvas.text(hint, "[展开/收缩]", theme.font(theme.SANS, 14), theme.NAVY, 1)


def marker(colour):
    """The kind for a one-character tile that stands beside a document's title."""

    def draw(canvas, label):
        canvas.matte = theme.ROW
        # Markers follow each other without a blank, so each brings its own gap.
        canvas.box((1, 0, canvas.width - 1, canvas.height), colour, radius=2)
        canvas.text(canvas.bounds, label, theme.font(theme.BITMAP, 12), theme.WHITE)

    return draw
