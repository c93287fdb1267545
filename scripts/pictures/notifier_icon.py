"""Tindrel's icon: a document under a red heading, with a bell in front.

It is drawn pixel by pixel, without smoothing, because it is a 16-colour picture.
"""

import io

from PIL import Image, ImageDraw

COLOURS = [(255, 0, 255), (0, 0, 128), (255, 255, 255), (224, 0, 0), (128, 128, 128), (255, 208, 0), (128, 80, 0)]
CLEAR, NAVY, WHITE, RED, GREY, GOLD, BROWN = range(len(COLOURS))
BELL = [(21, 13), (24, 13), (27, 16), (28, 23), (31, 27), (14, 27), (17, 23), (18, 16)]


def png_file():
    icon = Image.new("P", (32, 32), CLEAR)
    icon.putpalette([part for colour in COLOURS for part in colour])
    pen = ImageDraw.Draw(icon)
    pen.rectangle((2, 1, 23, 28), fill=WHITE, outline=NAVY)
    pen.rectangle((6, 5, 19, 7), fill=RED)
    pen.line((5, 10, 20, 10), fill=RED)
    for y in (14, 18, 22):
        pen.line((6, y, 19, y), fill=GREY)
    pen.ellipse((20, 26, 25, 31), fill=RED, outline=BROWN)
    pen.polygon(BELL, fill=GOLD, outline=BROWN)

    file = io.BytesIO()
    icon.save(file, "PNG", bits=4, transparency=CLEAR)
    return file.getvalue()
