"""cmake --install puts the icons and the desktop entry where the desktop looks for them."""

import os
import subprocess
from pathlib import Path

import pytest

from resource_files import decode_png, read_desktop_file

SYSTEM_HICOLOR_INDEX = Path("/usr/share/icons/hicolor/index.theme")
THEMED_IMAGES = [("32x32", "32x32.png", 32), ("128x128", "128x128.png", 128), ("256x256", "128x128@2x.png", 256)]


@pytest.fixture(scope="module")
def installed_data_dir(build_settings, tmp_path_factory):
    destdir = tmp_path_factory.mktemp("destdir")
    subprocess.run(
        [build_settings["CMAKE_COMMAND"], "--install", build_settings["NOTEPAD_BINARY_DIR"]],
        env={**os.environ, "DESTDIR": str(destdir)},
        check=True,
        stdout=subprocess.DEVNULL,
    )
    prefix = Path(build_settings["NOTEPAD_INSTALL_PREFIX"]).relative_to("/")
    return destdir / prefix / build_settings["NOTEPAD_INSTALL_DATADIR"]


@pytest.mark.parametrize("theme_dir, source_name, size", THEMED_IMAGES)
def test_png_icons_land_in_the_hicolor_folder_of_their_size(
    installed_data_dir, source_dir, theme_dir, source_name, size
):
    installed = installed_data_dir / "icons" / "hicolor" / theme_dir / "apps" / "tessavin-notepad.png"
    assert installed.read_bytes() == (source_dir / "icons" / source_name).read_bytes()
    assert decode_png(installed.read_bytes()).size == (size, size)


def test_svg_icon_lands_in_the_scalable_hicolor_folder(installed_data_dir, source_dir):
    installed = installed_data_dir / "icons" / "hicolor" / "scalable" / "apps" / "tessavin-notepad.svg"
    assert installed.read_bytes() == (source_dir / "icons" / "tessavin-notepad.svg").read_bytes()


def test_desktop_entry_lands_in_the_applications_folder(installed_data_dir, source_dir):
    installed = installed_data_dir / "applications" / "tessavin-notepad.desktop"
    assert installed.read_bytes() == (source_dir / "icons" / "tessavin-notepad.desktop").read_bytes()


def test_entry_icon_name_resolves_in_folders_the_hicolor_theme_lists(installed_data_dir):
    icon = read_desktop_file(installed_data_dir / "applications" / "tessavin-notepad.desktop")["Desktop Entry"]["Icon"]
    theme = read_desktop_file(SYSTEM_HICOLOR_INDEX)
    listed = set(theme["Icon Theme"]["Directories"].split(","))
    theme_root = installed_data_dir / "icons" / "hicolor"
    found = sorted(theme_root.glob(f"*/apps/{icon}.*"))
    assert len(found) == 4
    for path in found:
        folder = path.parent.relative_to(theme_root).as_posix()
        assert folder in listed, f"the theme does not look in {folder}"
        if path.suffix == ".png":
            assert decode_png(path.read_bytes()).size[0] == int(theme[folder]["Size"]), folder
        else:
            assert (path.suffix, theme[folder]["Type"]) == (".svg", "Scalable"), folder
