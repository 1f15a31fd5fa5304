"""The desktop entry of the installed program."""

import subprocess
from pathlib import Path

import pytest

from resource_files import read_desktop_file

SHARED_MIME_INFO = Path("/usr/share/mime")


@pytest.fixture(scope="module")
def entry_path(source_dir):
    return source_dir / "icons" / "tessavin-notepad.desktop"


def read_entry(path: Path) -> dict[str, str]:
    return dict(read_desktop_file(path)["Desktop Entry"])


def test_entry_passes_desktop_file_validate_without_a_remark(entry_path, tool):
    result = subprocess.run(
        [tool("DESKTOP_FILE_VALIDATE"), str(entry_path)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True
    )
    assert (result.returncode, result.stdout) == (0, "")


def test_entry_starts_the_program_with_one_file_under_its_theme_icon(entry_path):
    entry = read_entry(entry_path)
    assert {key: entry.get(key) for key in ("Type", "Name", "Exec", "Icon", "Categories")} == {
        "Type": "Application",
        "Name": "Tessavin Notepad",
        "Exec": "tessavin-notepad %f",
        "Icon": "tessavin-notepad",
        "Categories": "Utility;TextEditor;",
    }


def test_entry_offers_the_text_types_under_names_the_mime_database_knows(entry_path):
    mime_types = read_entry(entry_path)["MimeType"].removesuffix(";").split(";")
    assert mime_types == [
        "text/plain",
        "text/markdown",
        "text/csv",
        "text/tab-separated-values",
        "text/x-log",
        "application/json",
        "text/html",
        "text/css",
        "application/javascript",
        "text/javascript",
    ]
    known = set((SHARED_MIME_INFO / "types").read_text().split())
    known |= {line.split()[0] for line in (SHARED_MIME_INFO / "aliases").read_text().splitlines()}
    assert [name for name in mime_types if name not in known] == []
