"""Fixtures for the editor page tests: the page server, a HOME of their own and
a way to start the notepad, all cleaned up after each test."""

from pathlib import Path

import pytest

from notepad_harness import Notepad, PageServer, setting
from page_actions import wait_ready


@pytest.fixture
def page_server():
    server = PageServer(Path(setting("NOTEPAD_PAGE_DIST")), Path(setting("NOTEPAD_BINARY_DIR")),
                        setting("NOTEPAD_EDITOR_URL"), Path(setting("NOTEPAD_TRUSTED_CERT")))
    yield server
    server.stop()


@pytest.fixture
def home(tmp_path):
    path = tmp_path / "home"
    path.mkdir()
    return path


@pytest.fixture
def files(tmp_path):
    """A folder for the files the tests open and save."""
    path = tmp_path / "fichiers"
    path.mkdir()
    return path


@pytest.fixture
def start_notepad(page_server, home, files):
    """Starts the notepad (with an optional launch file) on the page and waits until the page is ready."""
    program = Path(setting("NOTEPAD_BINARY_DIR")) / "tessavin-notepad"
    running = []

    def start(*args: str):
        notepad = Notepad(program, home, list(args), cwd=files)
        running.append(notepad)
        wait_ready(notepad.driver)
        return notepad

    yield start
    for notepad in running:
        notepad.close()
