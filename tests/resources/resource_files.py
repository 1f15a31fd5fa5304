"""Readers for the icon and desktop file formats, shared by the tests."""

import configparser
import struct
from dataclasses import dataclass
from io import BytesIO
from pathlib import Path

from PIL import Image

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


@dataclass
class IcoImage:
    width: int
    height: int
    planes: int
    bits_per_pixel: int
    data: bytes


def read_ico(blob: bytes) -> list[IcoImage]:
    """The images of an ICO file in directory order; fails on a malformed or padded file."""
    reserved, kind, count = struct.unpack_from("<HHH", blob)
    assert (reserved, kind) == (0, 1), "not an icon file"
    images = []
    expected_offset = 6 + 16 * count
    for index in range(count):
        width, height, colours, zero, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", blob, 6 + 16 * index)
        assert (colours, zero) == (0, 0), f"entry {index}: palette fields set"
        assert offset == expected_offset, f"entry {index}: image data not packed in order"
        assert offset + size <= len(blob), f"entry {index}: image data past the end of the file"
        expected_offset += size
        images.append(IcoImage(width or 256, height or 256, planes, bits, blob[offset : offset + size]))
    assert expected_offset == len(blob), "bytes after the last image"
    return images


def decode_png(data: bytes) -> Image.Image:
    assert data.startswith(PNG_SIGNATURE), "not PNG data"
    with Image.open(BytesIO(data)) as image:
        assert image.format == "PNG"
        image.load()
        return image.copy()


def read_desktop_file(path: Path) -> configparser.ConfigParser:
    """A desktop entry or icon theme index, its keys kept case-sensitive."""
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",), strict=False)
    parser.optionxform = str
    parser.read_string(path.read_text(encoding="utf-8"))
    return parser
