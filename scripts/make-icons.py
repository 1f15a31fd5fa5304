#!/usr/bin/python3
"""Makes every icon file from icons/tessavin-notepad.svg.

Run by hand when the art changes, then commit what it wrote:
  icons/32x32.png, icons/128x128.png, icons/128x128@2x.png   icons of the application package
  icons/16x16.rgba                                            window icon, raw RGBA rows, top first
  windows/tessavin-notepad.ico                                Windows icon set, PNG images 16..256
Needs rsvg-convert (librsvg2-bin) and Pillow (python3-pil).
"""

import struct
import subprocess
import sys
from io import BytesIO
from pathlib import Path

from PIL import Image

ROOT = Path(__file__).resolve().parent.parent
SOURCE = ROOT / "icons" / "tessavin-notepad.svg"
ICO_SIZES = (16, 32, 48, 64, 128, 256)
PACKAGE_ICONS = {32: "32x32.png", 128: "128x128.png", 256: "128x128@2x.png"}


def render(size: int) -> bytes:
    """Rasterises the source at size x size pixels; every size from the vector art, none scaled."""
    return subprocess.run(
        ["rsvg-convert", "--width", str(size), "--height", str(size), str(SOURCE)],
        check=True,
        stdout=subprocess.PIPE,
    ).stdout


def raw_rgba(png: bytes) -> bytes:
    with Image.open(BytesIO(png)) as image:
        return image.convert("RGBA").tobytes()


def ico(images: dict[int, bytes]) -> bytes:
    """An ICO file whose entries hold PNG data, in the order given.

    Written by hand because Pillow's ICO writer scales one image down to every size instead of
    keeping each size's own rendering.
    """
    header = struct.pack("<HHH", 0, 1, len(images))
    directory = b""
    offset = len(header) + 16 * len(images)
    for size, png in images.items():
        side = 0 if size == 256 else size  # one byte per side: 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    return header + directory + b"".join(images.values())


def main() -> int:
    renderings = {size: render(size) for size in ICO_SIZES}
    written = {ROOT / "icons" / name: renderings[size] for size, name in PACKAGE_ICONS.items()}
    written[ROOT / "icons" / "16x16.rgba"] = raw_rgba(renderings[16])
    written[ROOT / "windows" / "tessavin-notepad.ico"] = ico(renderings)
    for path, data in written.items():
        path.write_bytes(data)
        print(f"{path.relative_to(ROOT)}: {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
