"""The committed icon files agree with each other and with their SVG source."""

import subprocess

import pytest
from PIL import ImageChops

from resource_files import decode_png, read_ico

ICO_SIZES = [16, 32, 48, 64, 128, 256]
PACKAGE_ICONS = [("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256)]


@pytest.fixture(scope="module")
def ico_images(source_dir):
    return read_ico((source_dir / "windows" / "tessavin-notepad.ico").read_bytes())


def ico_image_of_size(ico_images, size):
    return next(image for image in ico_images if image.width == size)


def test_windows_icon_holds_six_32_bit_png_images_from_16_to_256_pixels(ico_images):
    assert [image.width for image in ico_images] == ICO_SIZES
    for image in ico_images:
        label = f"{image.width} px"
        assert image.height == image.width, label
        assert (image.planes, image.bits_per_pixel) == (1, 32), label
        decoded = decode_png(image.data)
        assert decoded.size == (image.width, image.width), label
        assert decoded.mode == "RGBA", label


@pytest.mark.parametrize("name, size", PACKAGE_ICONS)
def test_package_icon_is_the_windows_icon_image_of_its_size(source_dir, ico_images, name, size):
    data = (source_dir / "icons" / name).read_bytes()
    assert decode_png(data).size == (size, size)
    assert data == ico_image_of_size(ico_images, size).data


def test_window_icon_is_the_raw_rgba_of_the_16_pixel_image(source_dir, ico_images):
    pixels = (source_dir / "icons" / "16x16.rgba").read_bytes()
    assert len(pixels) == 16 * 16 * 4
    assert pixels == decode_png(ico_image_of_size(ico_images, 16).data).tobytes()


@pytest.mark.parametrize("size", ICO_SIZES)
def test_committed_images_are_renderings_of_the_current_svg(source_dir, ico_images, tool, size):
    rendering = subprocess.run(
        [
            tool("RSVG_CONVERT"),
            "--width",
            str(size),
            "--height",
            str(size),
            str(source_dir / "icons" / "tessavin-notepad.svg"),
        ],
        check=True,
        stdout=subprocess.PIPE,
    ).stdout
    fresh = decode_png(rendering)
    committed = decode_png(ico_image_of_size(ico_images, size).data)
    # A little slack for anti-aliasing differences between rasteriser versions; any change to
    # the art moves some channel far more. Rerun scripts/make-icons.py when this fails.
    largest_difference = max(high for _, high in ImageChops.difference(fresh, committed).getextrema())
    assert largest_difference <= 8
