"""Turns a canvas into the bytes of the file format that a path's extension names."""

import io
from pathlib import PurePath

from PIL import Image

TRANSPARENT_INDEX = 255
# A GIF pixel is either there or not. Fainter ones than this are dropped: they would show as a
# pale fringe on backgrounds other than the matte.
FAINTEST_KEPT_ALPHA = 64


def _on_matte(image, matte):
    return Image.alpha_composite(Image.new("RGBA", image.size, matte), image).convert("RGB")


def _gif(image, matte, file):
    indexed = _on_matte(image, matte).quantize(TRANSPARENT_INDEX)
    indexed.putpalette((indexed.getpalette() + [0] * 768)[:768])
    dropped = image.getchannel("A").point(lambda alpha: 255 * (alpha < FAINTEST_KEPT_ALPHA))
    indexed.paste(TRANSPARENT_INDEX, mask=dropped)
    indexed.save(file, "GIF", transparency=TRANSPARENT_INDEX, optimize=True, interlace=False)


def _jpeg(image, matte, file):
    # Without chroma subsampling, so that lettering and red lines stay sharp.
    _on_matte(image, matte).save(file, "JPEG", quality=95, subsampling=0, optimize=True)


def _icon(image, _matte, file):
    image.save(file, "ICO", sizes=[(16, 16), (32, 32), (48, 48)])


WRITERS = {".gif": _gif, ".jpg": _jpeg, ".ico": _icon}


def encode(path, canvas):
    file = io.BytesIO()
    WRITERS[PurePath(path).suffix](canvas.image(), canvas.matte, file)
    return file.getvalue()
