"""Fixtures for the shell's end-to-end tests: build paths from CTest, the test servers,
a private session bus and a WebDriver session on the program with its own HOME."""

from __future__ import annotations

import os
import sys
from pathlib import Path
from typing import Iterator
from urllib.parse import urlsplit

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))

from notepad_harness import DevServer, DriverSession, SessionBus, ctest_setting, program_environment  # noqa: E402

PAGES = Path(__file__).resolve().parent / "pages"
# The editor address compiled into the program names the test server's port; two more
# ports after it serve the editor's host as other origins.
# (Collected without CTest's environment, case names must not depend on it.)
EDITOR_PORT = urlsplit(os.environ.get("NOTEPAD_EDITOR_URL", "https://localhost:47443/notepad.php")).port
EDITOR_ORIGIN = f"https://localhost:{EDITOR_PORT}"
HTTP_PORT = EDITOR_PORT + 1
OTHER_HTTPS_PORT = EDITOR_PORT + 2


def add_frame(driver, src: str):
    """Adds an iframe showing `src` to the current document, once it has loaded."""
    return driver.execute_async_script(
        """
        const [src, done] = arguments;
        const frame = document.createElement('iframe');
        frame.src = src;
        frame.addEventListener('load', () => done(frame), {once: true});
        document.body.append(frame);
    """,
        src,
    )


@pytest.fixture(scope="session")
def binary_dir() -> Path:
    return Path(ctest_setting("NOTEPAD_BINARY_DIR"))


@pytest.fixture(scope="session")
def program(binary_dir: Path) -> Path:
    return binary_dir / "tessavin-notepad"


@pytest.fixture(scope="session")
def editor_url() -> str:
    return ctest_setting("NOTEPAD_EDITOR_URL")


@pytest.fixture(scope="session")
def certificate() -> tuple[Path, Path]:
    cert = Path(ctest_setting("NOTEPAD_TRUSTED_CERT"))
    return cert, cert.with_name(cert.name.replace("-cert", "-key"))


@pytest.fixture
def home(tmp_path: Path) -> Path:
    path = tmp_path / "home"
    path.mkdir()
    return path


@pytest.fixture
def bus() -> Iterator[SessionBus]:
    with SessionBus() as session_bus:
        yield session_bus


def _https_server(binary_dir: Path, certificate: tuple[Path, Path], port: int, record: Path | None = None) -> DevServer:
    cert, key = certificate
    return DevServer(binary_dir / "tessavin-devserver", PAGES, port, cert=cert, key=key, record=record)


@pytest.fixture
def editor_server(binary_dir: Path, certificate: tuple[Path, Path], tmp_path: Path) -> Iterator[DevServer]:
    with _https_server(binary_dir, certificate, EDITOR_PORT, tmp_path / "records") as server:
        yield server


@pytest.fixture
def other_port_server(binary_dir: Path, certificate: tuple[Path, Path]) -> Iterator[DevServer]:
    """The editor's host and scheme on another port: another origin."""
    with _https_server(binary_dir, certificate, OTHER_HTTPS_PORT) as server:
        yield server


@pytest.fixture
def http_server(binary_dir: Path) -> Iterator[DevServer]:
    """The editor's host over plain http: another origin."""
    with DevServer(binary_dir / "tessavin-devserver", PAGES, HTTP_PORT, http=True) as server:
        yield server


@pytest.fixture
def environment(home: Path, bus: SessionBus) -> dict[str, str]:
    return program_environment(home, bus)


@pytest.fixture
def launch_args() -> list[str]:
    """Arguments after the program's path; override in a test module to start with a file."""
    return []


@pytest.fixture
def session(
    program: Path,
    environment: dict[str, str],
    editor_server: DevServer,
    editor_url: str,
    launch_args: list[str],
    tmp_path: Path,
) -> Iterator[DriverSession]:
    """The program driven by WebDriver, showing the test editor page."""
    with DriverSession(program, environment, launch_args, cwd=tmp_path) as driven:
        driven.wait_for_page(editor_url)
        yield driven
