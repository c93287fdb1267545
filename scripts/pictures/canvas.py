"""A drawing surface with smooth shapes and sharp text."""

from PIL import Image, ImageColor, ImageDraw

from . import theme

SUPERSAMPLING = 8


def _enlarged(points):
    return [(x * SUPERSAMPLING, y * SUPERSAMPLING) for x, y in points]


def _enlarged_box(box):
    left, top, right, bottom = (round(edge * SUPERSAMPLING) for edge in box)
    return left, top, right - 1, bottom - 1


def blend(first, second, share):
    """The colour that lies `share` (0 to 1) of the way from `first` to `second`."""
    channels = zip(ImageColor.getrgb(first), ImageColor.getrgb(second))
    return "#" + "".join(f"{round(a + (b - a) * share):02X}" for a, b in channels)


class Canvas:
    """A picture in the making, transparent at first.

    Coordinates are the picture's pixels and may be fractions; a box is (left, top, right, bottom)
    and names pixel edges. Shapes are drawn enlarged and then reduced. Text is drawn at its real
    size, where the font's hints keep it sharp, and always lies above the shapes.

    `matte` is the background that soft edges are blended with in formats without translucency.
    """

    def __init__(self, size):
        self.width, self.height = size
        self.matte = theme.PAGE
        self._shapes = Image.new("RGBA", _enlarged([size])[0])
        self._pen = ImageDraw.Draw(self._shapes)
        self._text = Image.new("RGBA", size)

    @property
    def bounds(self):
        return 0, 0, self.width, self.height

    def box(self, box, fill=None, outline=None, radius=0, width=1):
        self._pen.rounded_rectangle(
            _enlarged_box(box), radius * SUPERSAMPLING, fill, outline, round(width * SUPERSAMPLING)
        )

    def circle(self, centre, radius, fill=None, outline=None, width=1):
        x, y = centre
        box = _enlarged_box((x - radius, y - radius, x + radius, y + radius))
        self._pen.ellipse(box, fill, outline, round(width * SUPERSAMPLING))

    def polygon(self, points, fill):
        self._pen.polygon(_enlarged(points), fill)

    def line(self, points, colour, width=1):
        """A line through the points, with round ends and joints."""
        self._pen.line(_enlarged(points), colour, round(width * SUPERSAMPLING))
        for point in points:
            self.circle(point, width / 2, colour)

    def gradient(self, box, start, end, radius=0, across=False):
        """Fills a box with a colour that changes downwards, or with `across` to the right."""
        left, top, right, bottom = _enlarged_box(box)
        size = (right - left + 1, bottom - top + 1)
        ramp = Image.linear_gradient("L")
        if across:
            ramp = ramp.transpose(Image.Transpose.TRANSPOSE)
        colours = Image.composite(
            Image.new("RGBA", size, end), Image.new("RGBA", size, start), ramp.resize(size)
        )
        shape = Image.new("L", size)
        ImageDraw.Draw(shape).rounded_rectangle(
            (0, 0, size[0] - 1, size[1] - 1), radius * SUPERSAMPLING, 255
        )
        self._shapes.paste(colours, (left, top), shape)

    def text(self, box, text, font, colour, spacing=0):
        """Centres the text in the box. Raises ValueError if it is too large for the box."""
        mask = _text_mask(text, font, spacing)
        ink_left, _, ink_right, _ = mask.getbbox()
        # Heights are taken from one model character, so that all labels share a baseline.
        _, ink_top, _, ink_bottom = _text_mask("H" if text.isascii() else "中", font, 0).getbbox()
        left, top, right, bottom = box
        spare_width = (right - left) - (ink_right - ink_left)
        spare_height = (bottom - top) - (ink_bottom - ink_top)
        if spare_width < 0 or spare_height < 0:
            raise ValueError(f'"{text}" does not fit into {box}')

        letters = Image.new("RGBA", mask.size, colour)
        letters.putalpha(mask)
        corner = (left + spare_width // 2 - ink_left, top + spare_height // 2 - ink_top)
        self._text.alpha_composite(letters, corner)

    def image(self):
        """The finished picture, with translucent edges."""
        return Image.alpha_composite(self._shapes.reduce(SUPERSAMPLING), self._text)


def _text_mask(text, font, spacing):
    """The text as a mask with a wide margin, its baseline placed by the font alone."""
    mask = Image.new("L", ((font.size + spacing) * (len(text) + 2), font.size * 3))
    pen = ImageDraw.Draw(mask)
    x = font.size
    for character in text:
        pen.text((x, font.size * 2), character, 255, font, anchor="ls")
        x += round(font.getlength(character)) + spacing
    return mask
