"""The colours and fonts that all pictures share."""

from pathlib import Path

from PIL import ImageFont

# The backgrounds that the pages fix.
PAGE = "#B6E9FC"
PANEL = "#A0E4FE"
ROW = "#E7F8FF"
WHITE = "#FFFFFF"

NAVY = "#0B2F6B"
BLUE = "#1763B5"
SKY = "#5B9FD6"
RED = "#C8161D"
GREEN = "#17803D"
AMBER = "#B85C00"
GOLD = "#F2C14E"
SLATE = "#4A6078"
GREY = "#B9C2CB"
TOOLBAR = "#F1F6FA"

# Each face is a file and the index of the wanted font in it.
SANS = ("opentype/noto/NotoSansCJK-Regular.ttc", 2)
SANS_BOLD = ("opentype/noto/NotoSansCJK-Bold.ttc", 2)
SERIF_BOLD = ("opentype/noto/NotoSerifCJK-Bold.ttc", 2)
# Hand-made bitmaps, which keep dense characters legible at 12 pixels.
BITMAP = ("truetype/wqy/wqy-zenhei.ttc", 2)
LATIN_BOLD = ("truetype/dejavu/DejaVuSans-Bold.ttf", 0)
MONO_BOLD = ("truetype/dejavu/DejaVuSansMono-Bold.ttf", 0)


def font(face, size):
    file, index = face
    path = Path("/usr/share/fonts") / file
    if not path.exists():
        raise SystemExit(f"{path} is missing; --help names the packages to install")
    # The basic layout gives the same pixels whether or not Pillow finds libraqm.
    return ImageFont.truetype(str(path), size, index, layout_engine=ImageFont.Layout.BASIC)
