"""Fixtures for the editor page tests: the built page served on the test
address, a HOME of their own, and the real notepad under WebDriver; everything
started here is stopped after each test."""

import sys
from pathlib import Path
from urllib.parse import urlsplit

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))

from notepad_harness import DevServer, DriverSession, SessionBus, ctest_setting, program_environment  # noqa: E402
from page_actions import wait_ready  # noqa: E402


@pytest.fixture
def page_server():
    cert = Path(ctest_setting("NOTEPAD_TRUSTED_CERT"))
    with DevServer(
        Path(ctest_setting("NOTEPAD_BINARY_DIR")) / "tessavin-devserver",
        Path(ctest_setting("NOTEPAD_PAGE_DIST")),
        urlsplit(ctest_setting("NOTEPAD_EDITOR_URL")).port,
        cert=cert,
        key=cert.with_name("localhost-key.pem"),
    ) as server:
        yield server


@pytest.fixture
def home(tmp_path):
    return tmp_path / "home"


@pytest.fixture
def files(tmp_path):
    """The folder the notepad starts in, for the files the tests open and save."""
    path = tmp_path / "fichiers"
    path.mkdir()
    return path


@pytest.fixture
def start_notepad(page_server, home, files, monkeypatch):
    """Starts the notepad, with a launch file if given, and waits for the page; returns its DriverSession."""
    program = Path(ctest_setting("NOTEPAD_BINARY_DIR")) / "tessavin-notepad"
    monkeypatch.chdir(files)
    with SessionBus() as bus:
        sessions = []

        def start(*args: str) -> DriverSession:
            session = DriverSession(program, program_environment(home, bus), args)
            sessions.append(session)
            session.__enter__()
            wait_ready(session.driver)
            return session

        yield start
        for session in sessions:
            session.__exit__()
